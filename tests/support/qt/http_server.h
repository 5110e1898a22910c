#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests and
// benchmarks. It answers from a table of routes, records every request, and
// closes each connection after its answer. It lives on the thread that made
// it and serves while that thread handles events; it stops when destroyed,
// and on its own after a lifetime limit so that a test that forgets it
// cannot leave it listening.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace ts::test {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;           // as sent, with the query
  QByteArray authorization;  // the Authorization header, empty when none
};

class LoopbackHttpServer : public QObject {
  Q_OBJECT
 public:
  // tls: serve https with a self-signed certificate for 127.0.0.1
  // (TrustedConfiguration() is what a client must use to accept it).
  explicit LoopbackHttpServer(bool tls = false, QObject* parent = nullptr);
  ~LoopbackHttpServer() override;

  bool IsListening() const;
  quint16 Port() const;
  // "http://127.0.0.1:<port>" + path (https with tls).
  QString Url(const QString& path) const;

  // Routes. A path without a route is answered 404 with a small page.
  void ServeOk(const QString& path, const QByteArray& body);
  void ServeNotFound(const QString& path, const QByteArray& page = "<html>Not Found</html>");
  // 401 with a Basic challenge unless the request carries exactly these
  // credentials; then 200 with the body.
  void ServeBasicAuth(const QString& path, const QString& user, const QString& password, const QByteArray& body);
  // A redirection (302 unless told) to target, an absolute address or a path.
  void ServeRedirect(const QString& path, const QString& target, int status = 302);
  // Sends the head and the first sentBytes of a body that announces more,
  // then nothing: the connection is held open until the client leaves or
  // the server goes.
  void ServeStall(const QString& path, qsizetype announcedBytes = 100000, qsizetype sentBytes = 10);
  // The same, but the connection is closed after the first bytes.
  void ServeTruncated(const QString& path, qsizetype announcedBytes = 100000, qsizetype sentBytes = 10);

  std::vector<RecordedRequest> Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }

  // A client configuration that trusts this server's certificate.
  static QSslConfiguration TrustedConfiguration();

  // The server closes by itself after this long (default two minutes).
  void SetLifetime(std::chrono::milliseconds lifetime);

 private:
  struct Route {
    enum class Kind { Ok, NotFound, BasicAuth, Redirect, Stall, Truncated } kind = Kind::Ok;
    QByteArray body;
    QByteArray expectedAuthorization;
    QString target;
    int status = 200;
    qsizetype announced = 0;
  };
  void Accept();
  void Read(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& path);
  static void Send(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
                   const QByteArray& extraHeaders = QByteArray());

  bool tls_;
  QTcpServer* server_;
  QHash<QString, Route> routes_;
  std::vector<RecordedRequest> requests_;
  QTimer lifetime_;
};

// A loopback port that nothing listens on (it was free a moment ago), for
// tests of a refused connection.
quint16 ClosedLoopbackPort();

}  // namespace ts::test
