#pragma once
// The HTTP client component the downloads and the version check use (one
// instance per use: NMHTTP1 for the bulk download, NMHTTP2 for the single
// guide, one in the about box).
//
// Contract the program relies on:
//  - Get(address) performs the whole transfer inside the call. Window events
//    are handled meanwhile (a local event loop), so the window stays usable.
//    Before Get returns, the outcome is reported by OnSuccess(CmdGET) or by
//    OnFailure(CmdGET); an answer asking for credentials (401) is reported
//    by OnFailure and then by OnAuthenticationNeeded.
//  - Success is an answer with a status 200-299 after following
//    redirections. Any other status, a transfer that stalls (no byte for
//    StallTimeout, 30 s unless set) and a body that cannot be stored are
//    failures.
//  - With InputFileMode (the default) the body goes to the file named by
//    Body. It is written to a temporary file beside it and moved into place
//    only on success: a failed download leaves no error page behind and
//    never replaces a good file already there. OnSuccess therefore means the
//    file is complete. With InputFileMode off the body is kept in memory
//    (ReceivedBody).
//  - An error of the connection itself (host not found, connection refused,
//    TLS handshake refused, an address that is not http or https) ends the
//    operation: Get returns NoConnection, no event is reported, and
//    ErrorText says which server could not be reached and why (a text for
//    the user, without credentials).
//  - HeaderInfo's UserId and Password are sent as Basic credentials with
//    every later request while one of them is set. They live only in this
//    object: never logged, shown or stored, and not sent on to another
//    server a redirection points at.
//  - Disconnect ends a transfer that is running (a later Get on the same
//    component replaces the running one: the replaced Get returns Aborted
//    without reporting an event). The application quitting during the
//    transfer (its event loops end) does the same.
//
// The transfers themselves are the network engine's (http_engine.h), on Qt
// Network, made on the first transfer.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

namespace ts {

class HttpEngine;

// The kind of request an event reports; only GET is used.
enum class HttpCmd { CmdGET };

// What Get came to. Success and Failure are also reported by the events;
// Aborted (Disconnect, a later Get, the application quitting) and
// NoConnection (no server could be reached) are not.
enum class HttpOutcome { Success, Failure, Aborted, NoConnection };

struct HttpHeaderInfo {
  QString UserId;
  QString Password;
};

class HttpClient : public QObject {
  Q_OBJECT
 public:
  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient() override;

  // The file that receives the body (InputFileMode). Set before every Get.
  QString Body;
  // true: the body goes to the file named by Body; false: kept in memory.
  bool InputFileMode = true;
  // Credentials sent with every later request while one of them is set.
  HttpHeaderInfo HeaderInfo;

  // Fetches the address; see the contract above.
  HttpOutcome Get(const QString& address);
  // Ends the running transfer, if any.
  void Disconnect();
  // True while a transfer is running (inside Get).
  bool Connected() const;

  // About the last transfer that ended (not one that was aborted):
  struct Results {
    int statusCode = 0;
    QByteArray received;
    QString errorText;
    QUrl finalAddress;
  };
  int StatusCode() const { return results_.statusCode; }                  // 0 when no answer came
  const QByteArray& ReceivedBody() const { return results_.received; }    // InputFileMode off
  const QString& ErrorText() const { return results_.errorText; }         // why it failed or could not connect; empty on success
  const QUrl& FinalAddress() const { return results_.finalAddress; }      // after redirections, without credentials

  // No byte for this long fails the transfer.
  void SetStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
  std::chrono::milliseconds StallTimeout() const { return stallTimeout_; }

  // Longest chain of redirections followed; a longer one is a failure.
  static constexpr int kMaxRedirects = 10;
  // A body kept in memory larger than this is a failure (memory stays flat).
  static constexpr qint64 kMaxMemoryBody = 16 * 1024 * 1024;

 signals:
  void OnSuccess(ts::HttpCmd cmd);
  void OnFailure(ts::HttpCmd cmd);
  void OnAuthenticationNeeded();

 private:
  // The network engine of this component, made on the first transfer.
  HttpEngine& Engine();

  std::chrono::milliseconds stallTimeout_{30000};
  Results results_;  // before engine_: the engine writes into it to its end
  std::unique_ptr<HttpEngine> engine_;
};

}  // namespace ts
