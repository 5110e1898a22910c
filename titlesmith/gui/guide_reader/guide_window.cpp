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
  form.ComboBox2->setCurrentIndex(0);
  SetItemNotes(*form.ComboBox2, headings);
}

}  // namespace

bool ReadGuideIntoForm(Night& night, MainView& form, const std::filesystem::path& guide, const QString& channel) {
  // The guide is read into a table of its own and replaces the window's
  // only when the read has finished: a load that ends early leaves the
  // previous guide whole, with its hours, the hour chosen, its rows and the
  // recordings placed on them.
  const GuideLoadResult result = NightAsShown(night, form).LoadGuide(guide);
  // Every stream that failed was reported as it happened; the reading went
  // on with the next one and kept the rows stored before the failure.
  for (std::size_t i = 0; i < result.failures.size(); ++i)
    CurrentPrompts().Message(QStringLiteral("エラーが発生しました。製作者までご連絡ください。"), QString(),
                             Prompts::Icon::Error);
  switch (result.status) {
    case GuideLoadResult::Status::CannotOpen:
      form.SetStatus(QStringLiteral("PDFファイルが見つかりません。"));
      return false;
    case GuideLoadResult::Status::EndedEarly:
      // The whole guide is at fault (an unreadable object number, a file or
      // a content far beyond any guide): the reason is shown like any error
      // of a handler.
      CurrentPrompts().Message(FromSjis(result.endReason), QString(), Prompts::Icon::Error);
      return false;
    case GuideLoadResult::Status::Read:
      break;
  }
  // The night has rebuilt its rows from the first hour; the hour list shows it.
  FillHours(night, form);
  form.SetStatus(channel + QStringLiteral("チャンネルを読み込みました"));
  return true;
}

}  // namespace ts
