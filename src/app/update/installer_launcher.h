#pragma once

#include <QString>

#include <memory>
#include <optional>

// Checks an executable's code signature and that it names the publisher.
class SignatureVerifier {
public:
    virtual ~SignatureVerifier() = default;
    virtual bool verify(const QString& path, const QString& publisher) = 0;
};

// The product's verifier where the system offers no signature check: nothing verifies,
// so no downloaded installer is ever started.
class UnavailableSignatureVerifier : public SignatureVerifier {
public:
    bool verify(const QString& path, const QString& publisher) override;
};

// Starts a program as a detached process; its process id, or nothing when it failed.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    virtual std::optional<qint64> startDetached(const QString& path) = 0;
};

class SystemProcessStarter : public ProcessStarter {
public:
    std::optional<qint64> startDetached(const QString& path) override;
};

// Starts a downloaded installer: it must exist and its signature must verify and name
// the publisher. Returns whether it was started.
bool startInstaller(
    const QString& path, const QString& publisher, SignatureVerifier& verifier, ProcessStarter& starter);
