#include "gui/encoding/library_window.h"

#include <QEventLoop>

#include "app/main_view.h"
#include "encoding/codec_encode.h"
#include "gui/encoding/acm_window.h"
#include "encoding/mp3_library.h"
#include "gui/encoding/option.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/guard.h"
#include "platform_qt/prompts.h"

namespace ts {

TGogoTea* MakeGogoTea1(QObject* owner) {
  auto* g = new TGogoTea(owner);
  g->setObjectName(QStringLiteral("GogoTea1"));
  g->SetPriority(TGogoTea::tpIdle);
  g->SetFrequency(100);
  g->SetEncodeType(TGogoTea::_JOINT);
  g->SetEncodeFormat(TGogoTea::_FORMAT_OF_MP3);
  g->SetBitRate(128);
  return g;
}

bool LibraryEncodeOnForm(MainView& form, const RunItem& item, const RunSettings& settings, bool* readAll,
                         std::string* why) {
  form.LibraryWatch = LibraryEncodeWatch{};
  form.LibraryWatch.recording = item.source;
  if (readAll) *readAll = false;
  TGogoTea& g = *form.GogoTea1;
  try {
    g.SetFileJob(LibraryJobOf(item, settings));
    g.StartEncode();
    // The events arrive in this loop; the processor rests between them.
    while (g.IsEncoding()) {
      QEventLoop wait;
      bool finished = false;
      QObject::connect(&g, &TGogoTea::OnFinish, &wait, [&] {
        finished = true;
        wait.quit();
      });
      wait.exec();
      // Ended from outside: the application is quitting, and no event loop
      // will run again. The encode stops and its output goes.
      if (!finished && g.IsEncoding()) g.AbortAndWait();
    }
  } catch (const std::exception& e) {
    // The reason: no library, else the component's (the recording's in the
    // user's words, or the library's).
    const std::string reason =
        g.LibraryLoaded() ? std::string(e.what()) : codec::CodecResultMessage(codec::kResultNoDriver);
    CurrentPrompts().Message(
        QString::fromStdString(MessageAboutRecording(item, "午後DLLを初期化できません\n" + reason)));
    if (why) *why = reason;
    return false;
  }
  const bool ok = !form.LibraryWatch.errorFired && !form.LibraryWatch.aborted;
  if (readAll) *readAll = ok && g.ReadWholeSource();
  if (why && form.LibraryWatch.errorFired)
    *why = mp3lib::LibraryErrorText(static_cast<mp3lib::LibraryError>(form.LibraryWatch.errorCode));
  return ok;
}

void ShowLibraryProgress(MainView& form, int nowFrames, int allFrames) {
  if (allFrames <= 0) return;
  form.SetStatus(EncodingStatusText(static_cast<int>(static_cast<long long>(nowFrames) * 100 / allFrames)));
}

void ReportLibraryError(MainView& form, int errorCode) {
  form.LibraryWatch.errorFired = true;
  form.LibraryWatch.errorCode = errorCode;
  RunItem item;
  item.source = form.LibraryWatch.recording;
  CurrentPrompts().Message(QString::fromStdString(
      MessageAboutRecording(item, "エンコード中にエラーが発生しました。\n" +
                                      mp3lib::LibraryErrorText(static_cast<mp3lib::LibraryError>(errorCode)))));
}

void ReportLibraryFinish(MainView& form, bool aborted) {
  form.LibraryWatch.aborted = form.LibraryWatch.aborted || aborted;
  form.SetStatus(QStringLiteral("完了"));
}

}  // namespace ts
