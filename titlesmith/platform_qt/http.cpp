#include "platform_qt/http.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform_qt/http_engine.h"

namespace ts {

namespace {

// The folders the dynamic loader searches for the program's libraries, in
// its order (LD_LIBRARY_PATH, the program's RUNPATH, the system's). Asked of
// the loader rather than left to a dlopen of the bare name: a sanitizer's
// dlopen makes its own library the caller, whose search path lacks the
// program's RUNPATH.
std::vector<std::string> LibrarySearchFolders() {
  std::vector<std::string> folders;
  void* program = ::dlopen(nullptr, RTLD_NOW);
  if (program == nullptr) return folders;
  Dl_serinfo size{};
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    auto* info = static_cast<Dl_serinfo*>(std::malloc(size.dls_size));
    if (info != nullptr) {
      *info = size;
      if (::dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
      std::free(info);
    }
  }
  ::dlclose(program);
  return folders;
}

// The network module, loaded once for the rest of the program (engines made
// from it live in components that may last as long). It is looked for where
// it is installed beside the program (TITLESMITH_HTTP_MODULE_FROM_BINDIR,
// relative to the program's folder), then in the folders of the library
// search path, which in a build tree hold the folder it is built in.
struct NetworkModule {
  HttpEngineFactory create = nullptr;
  QString error;
};

const NetworkModule& LoadedNetworkModule() {
  static const NetworkModule module = [] {
    NetworkModule m;
    std::string reasons;
    auto because = [&reasons](const std::string& why) { reasons += (reasons.empty() ? "" : "; ") + why; };
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(TITLESMITH_HTTP_MODULE_FROM_BINDIR));
    std::vector<std::string> files = {QFile::encodeName(QDir::cleanPath(installed)).toStdString()};
    for (const std::string& folder : LibrarySearchFolders()) files.push_back(folder + "/" + kHttpModuleFileName);
    for (const std::string& file : files) {
      if (::access(file.c_str(), F_OK) != 0) continue;  // not there: nothing to say about it
      void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        const char* why = ::dlerror();
        because(why ? why : file);
        continue;
      }
      m.create = reinterpret_cast<HttpEngineFactory>(::dlsym(handle, kHttpEngineFactoryName));
      if (m.create != nullptr) return m;
      because(file + ": no " + kHttpEngineFactoryName);
      ::dlclose(handle);
    }
    if (reasons.empty()) reasons = "not found beside the program nor on the library search path";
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
  engine_.reset(module.create(results_, std::move(reports)));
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
  HttpTransferSettings settings;
  settings.body = Body;
  settings.toFile = InputFileMode;
  settings.credentials = HeaderInfo;
  settings.stallTimeout = stallTimeout_;
  return engine->Get(url, settings);
}

}  // namespace ts
