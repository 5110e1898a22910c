#include "platform/http.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <string>

#include "platform/http_engine.h"

namespace ts {

namespace {

// The network module, loaded once for the rest of the program (engines made
// from it live in components that may last as long). It is looked for where
// it is installed beside the program (TITLESMITH_HTTP_MODULE_FROM_BINDIR,
// relative to the program's folder), then by its bare name on the library
// search path, which in a build tree holds the folder it is built in.
struct NetworkModule {
  HttpEngineFactory create = nullptr;
  QString error;
};

const NetworkModule& LoadedNetworkModule() {
  static const NetworkModule module = [] {
    NetworkModule m;
    std::string reasons;
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(TITLESMITH_HTTP_MODULE_FROM_BINDIR));
    for (const std::string& file : {QFile::encodeName(QDir::cleanPath(installed)).toStdString(),
                                    std::string(kHttpModuleFileName)}) {
      void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        const char* why = ::dlerror();
        if (!reasons.empty()) reasons += "; ";
        reasons += why ? why : file;
        continue;
      }
      m.create = reinterpret_cast<HttpEngineFactory>(::dlsym(handle, kHttpEngineFactoryName));
      if (m.create != nullptr) return m;
      reasons += "; " + file + ": no " + kHttpEngineFactoryName;
      ::dlclose(handle);
    }
    m.error = QStringLiteral("the network module %1 cannot be loaded: %2")
                  .arg(QString::fromLatin1(kHttpModuleFileName), QString::fromLocal8Bit(reasons.c_str()));
    return m;
  }();
  return module;
}

}  // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient() { Disconnect(); }

bool HttpClient::Connected() const { return engine_ && engine_->Connected(); }

void HttpClient::Disconnect() {
  if (engine_) engine_->Disconnect();
}

HttpEngine* HttpClient::Engine(const QUrl& url) {
  if (engine_) return engine_.get();
  const NetworkModule& module = LoadedNetworkModule();
  if (module.create == nullptr) {
    results_ = Results();
    results_.finalAddress = url.adjusted(QUrl::RemoveUserInfo);
    results_.errorText = QStringLiteral("サーバーに接続できませんでした: %1\n%2").arg(url.host(), module.error);
    return nullptr;
  }
  HttpEngineReports reports;
  reports.success = [this] { emit OnSuccess(HttpCmd::CmdGET); };
  reports.failure = [this] { emit OnFailure(HttpCmd::CmdGET); };
  reports.authenticationNeeded = [this] { emit OnAuthenticationNeeded(); };
  engine_.reset(module.create(*this, results_, std::move(reports)));
  return engine_.get();
}

HttpOutcome HttpClient::Get(const QString& address) {
  // A new request on a busy component replaces the running one.
  Disconnect();

  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!IsWebAddress(url)) {
    results_ = Results();
    results_.finalAddress = url.adjusted(QUrl::RemoveUserInfo);
    results_.errorText =
        QStringLiteral("このアドレスからは取得できません: %1").arg(ShownAddress(url).isEmpty() ? address : ShownAddress(url));
    return HttpOutcome::NoConnection;
  }
  HttpEngine* engine = Engine(url);
  if (engine == nullptr) return HttpOutcome::NoConnection;
  return engine->Get(url);
}

}  // namespace ts
