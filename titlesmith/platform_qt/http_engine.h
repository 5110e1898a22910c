#pragma once
// The network half of HttpClient, on Qt Network (http_engine.cpp), made by
// the component on its first transfer. It is handed plain values only: the
// settings of each transfer, the results it writes, and the reports through
// which its events go back.
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "platform_qt/http.h"

namespace ts {

// The client's settings a transfer uses (see HttpClient).
struct HttpTransferSettings {
  QString body;             // Body
  bool toFile = true;       // InputFileMode
  HttpHeaderInfo credentials;
  std::chrono::milliseconds stallTimeout{30000};
};

struct HttpEngineReports {
  std::function<void()> success;
  std::function<void()> failure;
  std::function<void()> authenticationNeeded;
};

class HttpEngine {
 public:
  virtual ~HttpEngine() = default;
  // The transfer of an address already checked (IsWebAddress); the rest of
  // HttpClient::Get's contract.
  virtual HttpOutcome Get(const QUrl& url, const HttpTransferSettings& settings) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
};

// The engine for a client (results: the client's, written until the engine
// is destroyed).
std::unique_ptr<HttpEngine> MakeNetworkEngine(HttpClient::Results& results, HttpEngineReports reports);

// http and https only, with a host.
inline bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// Addresses in messages never carry credentials typed into them.
inline QString ShownAddress(const QUrl& url) { return url.toDisplayString(QUrl::RemoveUserInfo); }

}  // namespace ts
