#include "gui/recordings/recordings_window.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <system_error>

#include "app/main_view.h"
#include "gui/guide_source/guide_source_window.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"
#include "gui/recordings/editform.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"
#include "recordings/recording_list.h"
#include "recordings/track_export.h"

namespace ts {

namespace {

const QString kChooseChannel = QStringLiteral("チャンネルを選択してください。");
const QString kSpecifySource = QStringLiteral("変換元ファイルを指定");

// A hint is plain text: a name that happens to start like a tag must not be
// drawn as markup.
QString PlainHint(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

}  // namespace

PathLess LocaleCollationLess() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  return [collator](const std::filesystem::path& a, const std::filesystem::path& b) {
    return collator.compare(PathToQString(a), PathToQString(b)) < 0;
  };
}

QString NotARecordingText(const std::filesystem::path& file, RecordingFault fault) {
  QString why;
  switch (fault) {
    case RecordingFault::Folder: why = QStringLiteral("フォルダです。録音ファイルではありません。"); break;
    case RecordingFault::NotAFile: why = QStringLiteral("通常のファイルではありません。録音ファイルではありません。"); break;
    case RecordingFault::Missing: why = QStringLiteral("見つかりません。"); break;
    case RecordingFault::Unreadable: why = QStringLiteral("読み込めません。"); break;
    case RecordingFault::None: return QString();
  }
  return PathToQString(file) + QStringLiteral(" は") + why;
}

void DropFilesOnForm(Night& night, MainView& form, const QStringList& paths) {
  // The run counts on the track table, the recordings and the rows staying
  // as they are: a drop while it goes (a guide above all) is refused. The
  // night's one busy state says so, not the list the window disables
  // meanwhile.
  if (night.RunGoing()) return;

  std::vector<std::filesystem::path> files;
  files.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& p : paths) files.push_back(QStringToPath(p));
  std::vector<std::string> channels;
  for (int i = 0; i < form.ComboBox1->count(); ++i) channels.push_back(ToSjis(form.ComboBox1->itemText(i)));

  const DropPlan plan = night.PlanDropOf(files, form.CheckBox5->isChecked(), form.CheckBox4->isChecked(), channels,
                                         LocaleCollationLess());
  if (plan.action == DropAction::LoadGuide) {
    form.Edit1->setText(PathToQString(plan.guideFolder));
    if (plan.channelIndex >= 0) form.ComboBox1->setCurrentIndex(plan.channelIndex);
    // The guide folder follows the new guide path. The dropped PDF is the
    // user's own file: read as it is, however old, never fetched over, as
    // the guide of the channel it names or, when its name names none, of
    // the chosen channel (never another file of its folder in its place).
    FollowGuidePath(night, form);
    LoadDroppedGuide(night, form, plan.guidePdf);
    return;
  }
  // A folder or a device among the files is no recording: the drop is
  // refused whole, as titlesmith-cli run refuses such a command line.
  const Placed placed = night.CarryOut(plan, NameRuleFromForm(form));
  if (!placed.ok()) {
    CurrentPrompts().Message(NotARecordingText(placed.refused, placed.fault));
    return;
  }
  const std::string& status = placed.status;
  if (!status.empty()) form.SetStatus(FromSjis(status));
}

void ClearRecordingList(Night& night, MainView& form) {
  // While a run goes the night keeps its rows, and the lists keep showing them.
  if (!night.Clear()) return;
  form.ComboBox1->setCurrentIndex(-1);
  form.ComboBox2->setCurrentIndex(night.Hour());
}

void CheckAllRows(Night& night, bool checked) { night.CheckAll(checked); }

void CopyTrackListToClipboard(const Night& night, const MainView& form) {
  // The layouts that join the fields use the name controls as they are now,
  // whatever the rows were composed with.
  const std::string text = CopyTrackList(night.Table(), night.Hour(), night.Rows(), form.ComboBox4->currentIndex(),
                                         NameRuleFromForm(form));
  // An empty text replaces the clipboard's contents too.
  QGuiApplication::clipboard()->setText(FromSjis(text));
}

int RowAtY(const QListWidget& list, int y) {
  // The rows are of one height; the first row's place tells how far the list
  // is scrolled, so the top visible row need not be looked up.
  if (list.count() == 0) return 0;  // no row to point at
  const QRect first = list.visualItemRect(list.item(0));
  const int height = std::max(1, first.height());
  const int offset = y - first.top();
  return offset < 0 ? 0 : offset / height;
}

void ShowRowHint(Night& night, MainView& form, int y) {
  QListWidget& list = *form.CheckListBox1;
  form.HoverRow = RowAtY(list, y);
  QString caption = kChooseChannel;
  QString hint = kChooseChannel;
  const int t = night.TrackOfExistingRow(form.HoverRow);
  if (t >= 0) {
    const TrackTable& table = night.Table();
    const QString rowText = list.item(form.HoverRow)->text();
    const std::filesystem::path& source = table.Entries[t].SourcePath;
    if (source.empty()) {
      caption = kSpecifySource;
      hint = rowText;
    } else {
      caption = hint = PathToQString(source) + QStringLiteral(" -> ") + rowText;
    }
    const int hour = HourOfTrack(table, t);
    if (hour >= 0 && hour < static_cast<int>(table.HourLabel.size()))
      form.SetStatus(FromSjis(table.HourLabel[hour]));
  }
  form.N1->setText(LiteralMenuText(caption));
  list.setToolTip(PlainHint(hint));
  // At once, without the usual delay.
  QToolTip::showText(QCursor::pos(), PlainHint(hint), list.viewport());
}

void FollowPointerOverList(Night& night, MainView& form) {
  QWidget* viewport = form.CheckListBox1->viewport();
  const QPoint at = viewport->mapFromGlobal(QCursor::pos());
  if (!viewport->underMouse() || !viewport->rect().contains(at)) return;
  ShowRowHint(night, form, at.y());
}

void EditHoverRow(Night& night, MainView& form) {
  const int row = form.HoverRow;
  const int t = night.TrackOfExistingRow(row);
  if (t < 0) return;
  const std::optional<RowEdit> edit =
      AskRowEdit(PathToQString(night.Table().Entries[t].SourcePath), form.CheckListBox1->item(row)->text());
  if (!edit) return;
  // Neither field is checked: the source need not exist, the name is used as
  // typed. The row and track are looked at again in case the list changed
  // while the dialog was open.
  if (night.TrackOfExistingRow(row) != t) return;
  night.EditRow(row, QStringToPath(edit->source), TypedNameToSjis(edit->name));
}

void OpenSelectedRecording(Night& night, MainView& form) {
  const QList<QListWidgetItem*> selected = form.CheckListBox1->selectedItems();
  if (selected.isEmpty()) return;
  const int t = night.TrackOfExistingRow(form.CheckListBox1->row(selected.first()));
  if (t < 0) return;
  const std::filesystem::path& source = night.Table().Entries[t].SourcePath;
  std::error_code error;
  if (source.empty() || !std::filesystem::is_regular_file(source, error)) return;
  ShellOpen(PathToQString(source), form.Window);
}

QString LiteralMenuText(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

}  // namespace ts
