#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// One asynchronous action of a page's controller (its load, its save, a delete): whether
// it runs, and the user's text of its last failure. It holds no widget; the controller
// owns it (a member or a child) and starts it in its own call scope, so that the call
// ends with the page.
//
// run() starts the call and waits for it. On success the result goes to `done`; on
// failure the action keeps the failure's text (its boundary's one text, see deviceText
// and platformText), logs the failure after its log prefix and emits failed(). A call
// that ends because its scope did (CallCancelled) is no failure: it only ends the busy
// state. When the action is gone by the time the call ends (its page closed), neither
// happens and nothing of the owner is touched.
class AsyncAction : public QObject {
    Q_OBJECT
public:
    using ErrorText = std::function<QString(std::exception_ptr)>;

    // The text of a failed device call (deviceErrorText); `fallback` is read when the
    // failure has no text of its own for the user.
    static ErrorText deviceText(std::function<QString()> fallback = {});
    // The text of a failed platform call (platformErrorText).
    static ErrorText platformText();

    explicit AsyncAction(ErrorText errorText, QString logPrefix = QString(), QObject* parent = nullptr);

    // Lets a call start while others run (a flow the user may repeat at once, such as a
    // move to one point and then another); busy() then holds until the last one ends.
    // By default a second call is refused while one runs.
    void allowOverlap() { m_overlap = true; }

    bool busy() const { return m_running > 0; }
    // The text of the last failure; none after a success.
    const std::optional<QString>& error() const { return m_error; }

    // Runs `start`'s call unless one runs already (see allowOverlap). True when it
    // succeeded and `done` has run; false when it was refused, failed or cancelled, or
    // the action is gone: the caller then touches nothing of its own. A failure goes to
    // `failedCall`, when given, and then to failed().
    using FailedCall = std::function<void(const QString& text)>;
    template <typename T>
    QCoro::Task<bool> run(
        std::function<QCoro::Task<T>()> start, std::function<void(T)> done, FailedCall failedCall = {});
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> start, std::function<void()> done, FailedCall failedCall = {});

signals:
    // busy() or error() changed.
    void changed();
    // The call failed with this text (error() holds it too).
    void failed(const QString& text);

private:
    void begin();
    // Ends the busy state after a failure; false when the failure was a cancellation.
    bool fail(const std::exception_ptr& failure, const FailedCall& failedCall);
    void succeed();

    ErrorText m_errorText;
    QString m_logPrefix;
    bool m_overlap = false;
    int m_running = 0;
    std::optional<QString> m_error;
};

template <typename T>
QCoro::Task<bool> AsyncAction::run(
    std::function<QCoro::Task<T>()> start, std::function<void(T)> done, FailedCall failedCall)
{
    if (busy() && !m_overlap) {
        co_return false;
    }
    QPointer<AsyncAction> self(this);
    begin();
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        QCoro::Task<T> call = start();
        T value = co_await std::move(call);
        result.emplace(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        fail(failure, failedCall);
        co_return false;
    }
    succeed();
    if (done) {
        done(std::move(*result));
    }
    if (self) {
        emit changed();
    }
    co_return true;
}
