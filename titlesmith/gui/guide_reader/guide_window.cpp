#include "gui/guide_reader/guide_window.h"

#include <QComboBox>
#include <QListWidget>

#include "app/main_view.h"
#include "guide_reader/guide_load.h"
#include "platform_qt/drop_down_list.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"

namespace ts {

namespace {

// The hour list shows the guide's hours and the hour the night has chosen.
void FillHours(const Night& night, MainView& form) {
  form.ComboBox2->clear();
  // Each hour shows, beside its number, the guide's heading of it (its start
  // time and programme) in the opened list, and as the box's tooltip while
  // it is the chosen one.
  QStringList headings;
  const TrackTable& table = night.Table();
  for (int h = 0; h < table.HourCount(); ++h) {
    form.ComboBox2->addItem(QString::number(h + 1));
    headings << (static_cast<std::size_t>(h) < table.HourLabel.size() ? FromSjis(table.HourLabel[h]) : QString());
  }
  form.ComboBox2->setCurrentIndex(night.Hour());
  SetItemNotes(*form.ComboBox2, headings);
}

}  // namespace

QString NotAGuideText(GuideLoadResult::NotAGuide why) {
  using W = GuideLoadResult::NotAGuide;
  switch (why) {
    case W::Empty: return QStringLiteral("ファイルが空です");
    case W::NotPdf: return QStringLiteral("PDFファイルではありません");
    case W::CutOff: return QStringLiteral("ファイルが途中で切れています");
    case W::Damaged: return QStringLiteral("中身が壊れています");
    case W::NoTrackList: return QStringLiteral("曲目の表が見つかりません");
    case W::NoTracks: return QStringLiteral("曲目の表に曲がありません");
    case W::None: break;
  }
  return QStringLiteral("曲がありません");
}

void ShowGuideRead(const Night& night, MainView& form, const std::filesystem::path& guide,
                   const GuideLoadResult& result, const QString& channel) {
  // Every stream that failed was reported as it happened; the reading went
  // on with the next one and kept the rows stored before the failure. A file
  // that is no guide is not the maker's to hear about: its status says why.
  if (result.status != GuideLoadResult::Status::NotAGuide) {
    for (std::size_t i = 0; i < result.failures.size(); ++i)
      CurrentPrompts().Message(QStringLiteral("エラーが発生しました。製作者までご連絡ください。"), QString(),
                               Prompts::Icon::Error);
  }
  switch (result.status) {
    case GuideLoadResult::Status::CannotOpen:
      form.SetStatus(QStringLiteral("PDFファイルが見つかりません。"));
      return;
    case GuideLoadResult::Status::EndedEarly:
      // The whole guide is at fault (an unreadable object number, a file or
      // a content far beyond any guide): the reason is shown like any error
      // of a handler.
      CurrentPrompts().Message(FromSjis(result.endReason), QString(), Prompts::Icon::Error);
      return;
    case GuideLoadResult::Status::NotAGuide:
      // Nothing was loaded, so nothing may say it was: the status names the
      // file and what is wrong with it, and the previous guide stays. The
      // file's name, not its folder, so that the reason fits the status bar.
      form.SetStatus(PathToQString(guide.filename()) + QStringLiteral(" は番組表として読み込めませんでした（") +
                     NotAGuideText(result.notAGuide) + QStringLiteral("）。"));
      return;
    case GuideLoadResult::Status::Read:
      break;
  }
  // The night has rebuilt its rows from the first hour; the hour list shows it.
  FillHours(night, form);
  form.SetStatus(channel + QStringLiteral("チャンネルを読み込みました"));
}

}  // namespace ts
