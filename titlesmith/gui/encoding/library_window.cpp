/*
 * Sets up the main window's encoder component and turns its progress, error and finish events into
 * status texts and a message.
 */
#include "gui/encoding/library_window.h"

#include "app/main_view.h"
#include "gui/encoding/acm_window.h"
#include "platform_qt/gogo_tea.h"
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

void ShowLibraryProgress(MainView& form, int nowFrames, int allFrames) {
  // Without a positive total there is no percentage, and zero would divide by zero.
  if (allFrames <= 0) return;
  // Widened before multiplying, so large frame counts cannot overflow; 50 of 200 frames gives 25.
  form.SetStatus(EncodingStatusText(static_cast<int>(static_cast<long long>(nowFrames) * 100 / allFrames)));
}

void ReportLibraryError(MainView&, int) {
  CurrentPrompts().Message(QStringLiteral("エンコード中にエラーが発生しました。"));
}

void ReportLibraryFinish(MainView& form, bool) {
  form.SetStatus(QStringLiteral("完了"));
}

}  // namespace ts
