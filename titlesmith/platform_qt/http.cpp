/*
 * Checks each address and passes it, with the public settings, to one lazily made engine, which
 * writes into results_ and reports through callbacks that are re-emitted as signals.
 */
#include "platform_qt/http.h"

#include "platform_qt/http_engine.h"

namespace ts {

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient() { Disconnect(); }

bool HttpClient::Connected() const { return engine_ && engine_->Connected(); }

void HttpClient::Disconnect() {
  if (engine_) engine_->Disconnect();
}

HttpEngine& HttpClient::Engine() {
  if (!engine_) {
    HttpEngineReports reports;
    reports.success = [this] { emit OnSuccess(HttpCmd::CmdGET); };
    reports.failure = [this] { emit OnFailure(HttpCmd::CmdGET); };
    reports.authenticationNeeded = [this] { emit OnAuthenticationNeeded(); };
    engine_ = MakeNetworkEngine(results_, std::move(reports));
  }
  return *engine_;
}

HttpOutcome HttpClient::Get(const QString& address) {
  // A new request on a busy component replaces the running one.
  Disconnect();

  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!IsWebAddress(url)) {
    // The engine is not reached on this path, so the previous transfer's status and body are
    // cleared here.
    results_ = Results();
    results_.finalAddress = url.adjusted(QUrl::RemoveUserInfo);
    results_.errorText =
        QStringLiteral("このアドレスからは取得できません: %1").arg(ShownAddress(url).isEmpty() ? address : ShownAddress(url));
    return HttpOutcome::NoConnection;
  }
  // Copied for each call, so a handler that changes Body or HeaderInfo during the transfer affects
  // only a later Get.
  HttpTransferSettings settings;
  settings.body = Body;
  settings.toFile = InputFileMode;
  settings.credentials = HeaderInfo;
  settings.stallTimeout = stallTimeout_;
  return Engine().Get(url, settings);
}

}  // namespace ts
