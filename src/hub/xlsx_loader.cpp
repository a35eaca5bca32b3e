/*
 * Finds, opens and checks the spreadsheet module and hands out its function table. The table and
 * the optional path override are shared state behind one mutex, which both public functions take
 * before touching them. A load resolves the path, opens the library, looks up its entry point and
 * compares versions; only a table that passes is kept for later calls.
 */
#include "hub/xlsx_loader.h"

#include <filesystem>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef WY_XLSX_MODULE_FILE
#error "WY_XLSX_MODULE_FILE names the module's file"
#endif

namespace fs = std::filesystem;

namespace {

// Static locals are built on first use, so these three accessors work even when called while other
// files' globals are still being initialised.
std::mutex& loaderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& givenPath()
{
    static std::string path;
    return path;
}

const WyXlsxApi*& loadedApi()
{
    static const WyXlsxApi* api = nullptr;
    return api;
}

// The folder of the binary that holds this code: the engine library, or a program that
// links the engine statically.
fs::path ownFolder()
{
#if defined(_WIN32)
    HMODULE self = nullptr;
    // The address of a function in this binary identifies the module that contains it. The
    // reference count stays unchanged, so there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ownFolder), &self)) {
        return {};
    }
    wchar_t name[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, name, MAX_PATH);
    // A result of MAX_PATH means that the name was cut off.
    if (n == 0 || n == MAX_PATH) {
        return {};
    }
    return fs::path(std::wstring(name, n)).parent_path();
#else
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    std::error_code ec;
    // Resolves a relative name and symbolic links, so the folder is the one where the file really
    // lies.
    const fs::path file = fs::canonical(info.dli_fname, ec);
    return ec ? fs::path() : file.parent_path();
#endif
}

// The caller must hold loaderMutex. Empty when the own folder cannot be found, which openModule
// then rejects as not absolute.
std::string pathLocked()
{
    if (!givenPath().empty()) {
        return givenPath();
    }
    const fs::path folder = ownFolder();
    return folder.empty() ? std::string() : (folder / WY_XLSX_MODULE_FILE).string();
}

const WyXlsxApi* openModule(const std::string& path, std::string* error)
{
    if (path.empty() || !fs::path(path).is_absolute()) {
        *error = "the spreadsheet module's path is not absolute: \"" + path + "\"";
        return nullptr;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        *error = "the spreadsheet module is missing: " + path;
        return nullptr;
    }
#if defined(_WIN32)
    // With this flag Windows looks for the module's own dependencies in the module's folder first.
    HMODULE module = LoadLibraryExW(fs::path(path).wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        *error = "the spreadsheet module does not load: " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<WyXlsxApiEntry>(GetProcAddress(module, WY_XLSX_API_ENTRY));
#else
    // RTLD_NOW makes unresolved functions fail here and not in the middle of an export; RTLD_LOCAL
    // keeps the module's symbols out of the lookup of other libraries.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        *error = "the spreadsheet module does not load: " + std::string(why ? why : path.c_str());
        return nullptr;
    }
    auto entry = reinterpret_cast<WyXlsxApiEntry>(dlsym(module, WY_XLSX_API_ENTRY));
#endif
    // A library without the entry point ends in the same error as one with another version.
    const WyXlsxApi* api = entry ? entry() : nullptr;
    if (!api || api->version != WY_XLSX_API_VERSION) {
        *error = "the spreadsheet module is not one this engine speaks: " + path;
        // The library stays loaded: its own initialisers already ran, and unloading
        // gains nothing.
        return nullptr;
    }
    return api;
}

} // namespace

const WyXlsxApi* loadXlsxModule(std::string* error)
{
    const std::lock_guard<std::mutex> lock(loaderMutex());
    if (loadedApi()) {
        return loadedApi();
    }
    // openModule writes its reason without a null check, so it gets a local string and the caller
    // may pass null.
    std::string why;
    loadedApi() = openModule(pathLocked(), &why);
    if (!loadedApi() && error) {
        *error = why;
    }
    return loadedApi();
}

void setXlsxModulePath(const std::string& absolutePath)
{
    const std::lock_guard<std::mutex> lock(loaderMutex());
    givenPath() = absolutePath;
    // Makes the next load use the new path. Nothing here unloads the earlier module, so tables
    // already handed out remain usable.
    loadedApi() = nullptr;
}
