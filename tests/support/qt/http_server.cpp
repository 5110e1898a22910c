#include "http_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace ts::test {

namespace {

// A self-signed certificate for 127.0.0.1, valid 2000-2099, made for these
// tests only:
//   openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ...
//   openssl ca -selfsign -startdate 20000101000000Z -enddate 20991231235959Z
//     with subjectAltName = IP:127.0.0.1 and basicConstraints = CA:TRUE
constexpr char kKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgNP6vFkFdkS+kaA1k
kP2pMIBktZGs38xgPZPCpA+Mtl2hRANCAAQU3DPiDFjr1x8O6g6Sj3ba0NoVHBVn
4Yn5jx5GodOFPaO/0jJT21ZzhSXcZM9h4c6yjpUN+Cyt4F8cgp3ZRRl0
-----END PRIVATE KEY-----
)";
constexpr char kCertPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBWzCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEyMzU5NTlaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABBTcM+IMWOvXHw7q
DpKPdtrQ2hUcFWfhifmPHkah04U9o7/SMlPbVnOFJdxkz2HhzrKOlQ34LK3gXxyC
ndlFGXSjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQU6G0Gt0Dne7TjH9MNB/IqaWZ/E8QwCgYIKoZIzj0EAwIDRwAwRAIgNJDZ
lN6aRK/VrLxAZQ5OuzmX9TCPqxkrQSgB8ZI3sjICIFi7vAg9Nqb1czhZAr50tImV
1U7zLLzJ4XwWfscxwoSZ
-----END CERTIFICATE-----
)";

// A request head larger than this is refused; the server never grows a
// buffer on a client's say-so.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    default: return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(bool tls, QObject* parent) : QObject(parent), tls_(tls) {
  if (tls_) {
    auto* ssl = new QSslServer(this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(QByteArray(kCertPem), QSsl::Pem));
    conf.setPrivateKey(QSslKey(QByteArray(kKeyPem), QSsl::Ec, QSsl::Pem));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(conf);
    ssl->setHandshakeTimeout(10000);
    server_ = ssl;
  } else {
    server_ = new QTcpServer(this);
  }
  server_->setMaxPendingConnections(64);
  connect(server_, &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::Accept);
  server_->listen(QHostAddress::LocalHost, 0);

  lifetime_.setSingleShot(true);
  connect(&lifetime_, &QTimer::timeout, this, [this] {
    server_->close();
    for (QTcpSocket* s : server_->findChildren<QTcpSocket*>()) s->abort();
  });
  lifetime_.start(std::chrono::minutes(2));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  server_->close();
  for (QTcpSocket* s : server_->findChildren<QTcpSocket*>()) s->abort();
}

bool LoopbackHttpServer::IsListening() const { return server_->isListening(); }
quint16 LoopbackHttpServer::Port() const { return server_->serverPort(); }

QString LoopbackHttpServer::Url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(Port()).arg(path);
}

void LoopbackHttpServer::SetLifetime(std::chrono::milliseconds lifetime) { lifetime_.start(lifetime); }

void LoopbackHttpServer::ServeOk(const QString& path, const QByteArray& body) {
  Route r;
  r.kind = Route::Kind::Ok;
  r.body = body;
  routes_.insert(path, r);
}

void LoopbackHttpServer::ServeNotFound(const QString& path, const QByteArray& page) {
  Route r;
  r.kind = Route::Kind::NotFound;
  r.body = page;
  routes_.insert(path, r);
}

void LoopbackHttpServer::ServeBasicAuth(const QString& path, const QString& user, const QString& password,
                                        const QByteArray& body) {
  Route r;
  r.kind = Route::Kind::BasicAuth;
  r.body = body;
  r.expectedAuthorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
  routes_.insert(path, r);
}

void LoopbackHttpServer::ServeRedirect(const QString& path, const QString& target, int status) {
  Route r;
  r.kind = Route::Kind::Redirect;
  r.target = target;
  r.status = status;
  routes_.insert(path, r);
}

void LoopbackHttpServer::ServeStall(const QString& path, qsizetype announcedBytes, qsizetype sentBytes) {
  Route r;
  r.kind = Route::Kind::Stall;
  r.announced = announcedBytes;
  r.body = QByteArray(std::min(sentBytes, announcedBytes), 'x');
  routes_.insert(path, r);
}

void LoopbackHttpServer::ServeTruncated(const QString& path, qsizetype announcedBytes, qsizetype sentBytes) {
  ServeStall(path, announcedBytes, sentBytes);
  routes_[path].kind = Route::Kind::Truncated;
}

QSslConfiguration LoopbackHttpServer::TrustedConfiguration() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.addCaCertificate(QSslCertificate(QByteArray(kCertPem), QSsl::Pem));
  return conf;
}

void LoopbackHttpServer::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    struct Pending {
      QByteArray head;
      bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
      if (pending->answered) {  // one request per connection: drop whatever else comes
        socket->readAll();
        return;
      }
      pending->head.append(socket->readAll());
      const qsizetype end = pending->head.indexOf("\r\n\r\n");
      if (end < 0) {
        if (pending->head.size() > kMaxHead) {
          pending->answered = true;
          pending->head.clear();
          Send(socket, 431, Reason(431), QByteArray());
        }
        return;
      }
      pending->answered = true;
      const QList<QByteArray> lines = pending->head.left(end).split('\n');
      pending->head.clear();
      const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
      RecordedRequest request;
      request.method = requestLine.value(0);
      request.path = requestLine.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "authorization")
          request.authorization = line.mid(colon + 1).trimmed();
      }
      requests_.push_back(request);
      Answer(socket, request.method, request.path);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void LoopbackHttpServer::Answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& path) {
  const QString key = QString::fromUtf8(path);
  auto it = routes_.constFind(key);
  if (it == routes_.constEnd()) it = routes_.constFind(key.section(QLatin1Char('?'), 0, 0));
  if (it == routes_.constEnd() || method != "GET") {
    Send(socket, 404, Reason(404), "<html>Not Found</html>");
    return;
  }
  const Route& r = *it;
  switch (r.kind) {
    case Route::Kind::Ok:
      Send(socket, 200, Reason(200), r.body, "Content-Type: application/pdf\r\n");
      return;
    case Route::Kind::NotFound:
      Send(socket, 404, Reason(404), r.body);
      return;
    case Route::Kind::BasicAuth:
      if (requests_.back().authorization == r.expectedAuthorization)
        Send(socket, 200, Reason(200), r.body, "Content-Type: application/pdf\r\n");
      else
        Send(socket, 401, Reason(401), "<html>Authorization Required</html>",
             "WWW-Authenticate: Basic realm=\"guides\"\r\n");
      return;
    case Route::Kind::Redirect:
      Send(socket, r.status, Reason(r.status), QByteArray(), "Location: " + r.target.toUtf8() + "\r\n");
      return;
    case Route::Kind::Stall:
    case Route::Kind::Truncated: {
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                        QByteArray::number(r.announced) + "\r\n\r\n";
      socket->write(head + r.body);
      if (r.kind == Route::Kind::Truncated) socket->disconnectFromHost();
      return;  // a stalled answer sends nothing more
    }
  }
}

void LoopbackHttpServer::Send(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
                              const QByteArray& extraHeaders) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  if (!extraHeaders.contains("Content-Type")) out += "Content-Type: text/html\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Connection: close\r\n";
  out += extraHeaders;
  out += "\r\n";
  out += body;
  socket->write(out);
  socket->disconnectFromHost();  // after the bytes have gone
}

quint16 ClosedLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace ts::test
