// HttpClient's transfers on Qt Network.
#include "platform_qt/http_engine.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/atomic_file.h"
#include "platform_qt/qt_text.h"

namespace ts {

namespace {

// Why no server answered, in the program's own words for the reasons a user
// can act on; Qt's own text for the others would be English (or half
// translated) in a Japanese message, so those say only that none answered.
QString ConnectionErrorText(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::HostNotFoundError: return QStringLiteral("サーバーが見つかりません。アドレスを確かめてください。");
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("サーバーが接続を拒否しました。");
    case QNetworkReply::TimeoutError: return QStringLiteral("サーバーから応答がありません。");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("サーバーが接続を切りました。");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("サーバーと安全な接続（TLS）を確立できませんでした。");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("ネットワークにつながっていません。");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("プロキシサーバーに接続できません。");
    default: return QString();
  }
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The body of a download goes to a new file beside the target and replaces
// the target only once the whole answer is in (AtomicFile), so a failed
// transfer never leaves an error page or half a guide where the guide
// belongs. The file is not synced to disk on the way: a guide can always be
// fetched again, and a sync per guide made the bulk download several times
// slower.
class PartFile {
 public:
  // Through the one QString-to-path helper: a narrow string would be read in
  // the ANSI code page on Windows.
  explicit PartFile(const QString& target) : file_(QStringToPath(target)) {}
  bool Open() { return file_.Open(); }
  bool Write(const QByteArray& data) { return file_.Write(data.constData(), static_cast<std::size_t>(data.size())); }
  bool Commit() { return file_.Commit(/*syncToDisk=*/false); }
  QString ErrorString() const { return QString::fromLocal8Bit(file_.Error().c_str()); }

 private:
  AtomicFile file_;
};

class NetworkEngine final : public QObject, public HttpEngine {
 public:
  NetworkEngine(HttpClient::Results& results, HttpEngineReports reports)
      : results_(results), reports_(std::move(reports)), network_(new QNetworkAccessManager(this)) {
    // Redirections are followed here, so that credentials are not carried to
    // another server and https is never left for http.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  ~NetworkEngine() override { Disconnect(); }

  HttpOutcome Get(const QUrl& url, const HttpTransferSettings& settings) override;
  void Disconnect() override;
  bool Connected() const override { return current_ != nullptr; }

 private:
  struct Transfer;
  HttpClient::Results& results_;
  HttpEngineReports reports_;
  QNetworkAccessManager* network_;
  Transfer* current_ = nullptr;
};

struct NetworkEngine::Transfer {
  enum class End { Running, Done, Aborted };
  End end = End::Running;
  QEventLoop loop;
  QTimer stallTimer;
  QPointer<QNetworkReply> reply;
  QUrl url;                      // the address asked now (after redirections)
  bool sendCredentials = true;   // false once a redirection left the first server
  int redirects = 0;
  int status = 0;
  std::unique_ptr<PartFile> file;   // InputFileMode: the new file beside Body
  QByteArray memory;                // otherwise
  bool success = false;
  QString failure;                  // why the transfer failed
  std::optional<QNetworkReply::NetworkError> connectionError;  // set when no answer came at all
};

void NetworkEngine::Disconnect() {
  Transfer* t = current_;
  if (t == nullptr) return;
  current_ = nullptr;
  t->end = Transfer::End::Aborted;
  t->stallTimer.stop();
  if (QNetworkReply* reply = t->reply) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  t->loop.quit();
}

HttpOutcome NetworkEngine::Get(const QUrl& url, const HttpTransferSettings& settings) {
  // A new request on a busy component replaces the running one.
  Disconnect();
  const QString& body = settings.body;
  const HttpHeaderInfo& credentials = settings.credentials;
  const std::chrono::milliseconds stallTimeout = settings.stallTimeout;

  Transfer t;
  t.url = url;
  t.stallTimer.setSingleShot(true);

  auto fail = [&t](QString why) {
    if (t.failure.isEmpty()) t.failure = std::move(why);
  };
  auto finish = [&t] {
    t.end = Transfer::End::Done;
    t.stallTimer.stop();
    t.loop.quit();
  };

  if (settings.toFile) {
    if (body.isEmpty()) {
      fail(QStringLiteral("no file named for the answer"));
    } else {
      t.file = std::make_unique<PartFile>(body);
      if (!t.file->Open()) fail(QStringLiteral("cannot write %1: %2").arg(body, t.file->ErrorString()));
    }
  }

  // One request; called again for every redirection.
  std::function<void()> start = [&, this] {
    QNetworkRequest request(t.url);
    request.setRawHeader("User-Agent", "Titlesmith/1.2");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (t.sendCredentials && (!credentials.UserId.isEmpty() || !credentials.Password.isEmpty())) {
      const QByteArray pair = (credentials.UserId + QLatin1Char(':') + credentials.Password).toUtf8();
      request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    QNetworkReply* reply = network_->get(request);
    t.reply = reply;
    t.stallTimer.start(stallTimeout);

    auto isFinalAnswer = [reply] {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      return status >= 200 && status <= 299;
    };
    // Only the body of a good answer is kept; error pages and the bodies of
    // redirections are read and dropped.
    auto take = [&t, reply, isFinalAnswer] {
      if (!reply->isOpen()) return;  // aborted: nothing more to read
      const QByteArray data = reply->readAll();
      if (data.isEmpty() || !isFinalAnswer() || !t.failure.isEmpty()) return;
      if (t.file) {
        if (!t.file->Write(data)) t.failure = QStringLiteral("cannot write: %1").arg(t.file->ErrorString());
      } else if (t.memory.size() + data.size() > HttpClient::kMaxMemoryBody) {
        t.failure = QStringLiteral("answer larger than %1 bytes").arg(HttpClient::kMaxMemoryBody);
      } else {
        t.memory += data;
      }
      if (!t.failure.isEmpty()) reply->abort();
    };

    connect(reply, &QNetworkReply::metaDataChanged, this, [&t] { t.stallTimer.start(); });
    connect(reply, &QNetworkReply::readyRead, this, [&t, take] {
      t.stallTimer.start();
      take();
    });
    connect(reply, &QNetworkReply::finished, this, [&, reply, take] {
      if (t.end != Transfer::End::Running || reply != t.reply) return;
      take();
      reply->deleteLater();
      t.reply = nullptr;
      t.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (!t.failure.isEmpty()) return finish();  // a stall, or the body could not be kept

      if (t.status == 0) {
        t.connectionError = reply->error();
        return finish();
      }
      if (t.status >= 300 && t.status <= 399 && reply->hasRawHeader("Location")) {
        const QUrl target = t.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::TolerantMode));
        if (++t.redirects > HttpClient::kMaxRedirects) {
          fail(QStringLiteral("more than %1 redirections").arg(HttpClient::kMaxRedirects));
        } else if (!IsWebAddress(target)) {
          fail(QStringLiteral("redirected to an address that cannot be fetched: %1").arg(ShownAddress(target)));
        } else if (t.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                   target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
          fail(QStringLiteral("redirected from https to http: %1").arg(ShownAddress(target)));
        } else {
          if (!SameOrigin(t.url, target)) t.sendCredentials = false;
          t.url = target;
          return start();
        }
        return finish();
      }
      if (t.status < 200 || t.status > 299) {
        fail(QStringLiteral("the server answered %1 %2")
                 .arg(t.status)
                 .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
      } else if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("the transfer broke off: %1").arg(reply->errorString()));
      } else {
        t.success = true;
      }
      finish();
    });
  };

  QPointer<NetworkEngine> self(this);
  if (t.failure.isEmpty()) {
    connect(&t.stallTimer, &QTimer::timeout, this, [&t, stallTimeout] {
      if (t.end != Transfer::End::Running) return;
      t.failure = QStringLiteral("no data for %1 seconds").arg(static_cast<double>(stallTimeout.count()) / 1000.0);
      if (t.reply) t.reply->abort();  // finished() follows and ends the loop
    });
    current_ = &t;
    start();
    if (t.end == Transfer::End::Running) t.loop.exec();
    // The loop ended with the transfer still running: the application is
    // quitting (the main window was closed during the wait). The transfer
    // is given up like one ended by Disconnect: no event, no message.
    if (t.end == Transfer::End::Running) t.end = Transfer::End::Aborted;
  } else {
    t.end = Transfer::End::Done;
  }

  // The component itself may have gone while the window's events ran.
  if (!self) return HttpOutcome::Aborted;
  if (current_ == &t) current_ = nullptr;
  t.stallTimer.stop();
  if (QNetworkReply* reply = t.reply) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  if (t.end == Transfer::End::Aborted) return HttpOutcome::Aborted;  // Disconnect or a later Get

  results_.statusCode = t.status;
  results_.finalAddress = t.url.adjusted(QUrl::RemoveUserInfo);
  results_.received.clear();
  results_.errorText.clear();

  if (t.connectionError) {
    results_.errorText = QStringLiteral("サーバーに接続できませんでした: %1").arg(t.url.host());
    const QString why = ConnectionErrorText(*t.connectionError);
    if (!why.isEmpty()) results_.errorText += QLatin1Char('\n') + why;
    return HttpOutcome::NoConnection;  // a file not moved into place is removed with t
  }

  if (t.success) {
    if (t.file && !t.file->Commit()) {
      t.success = false;
      fail(QStringLiteral("cannot write %1: %2").arg(body, t.file->ErrorString()));
    } else if (!t.file) {
      results_.received = std::move(t.memory);
    }
  }
  t.file.reset();  // a file not moved into place is removed

  if (t.success) {
    reports_.success();
    return HttpOutcome::Success;
  }
  results_.errorText = t.failure;
  const bool needsCredentials = t.status == 401;
  reports_.failure();
  if (needsCredentials && self) reports_.authenticationNeeded();
  return HttpOutcome::Failure;
}

}  // namespace

std::unique_ptr<HttpEngine> MakeNetworkEngine(HttpClient::Results& results, HttpEngineReports reports) {
  return std::make_unique<NetworkEngine>(results, std::move(reports));
}

}  // namespace ts
