#include "app/main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QUrl>

#include "app/errlog.h"
#include "app/form_base.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/version.h"
#include "app/forms.h"
#include "gui/encoding/acm_window.h"
#include "gui/encoding/library_window.h"
#include "gui/encoding/option.h"
#include "guide_reader/guide_load.h"
#include "gui/guide_reader/guide_window.h"
#include "guide_source/guide_location.h"
#include "gui/guide_source/guide_source_window.h"
#include "gui/guide_source/past.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform_qt/drop_down_list.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/guard.h"
#include "platform_qt/http.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "recordings/conversion_run.h"
#include "gui/recordings/conversion_window.h"
#include "gui/recordings/editform.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"
#include "gui/recordings/recordings_window.h"
#include "gui/recordings/undo_window.h"

namespace {

using ts::MakeLabel;

// The channels that have a guide: 401 to 475 but for six numbers the service
// does not use.
QStringList ChannelNumbers() {
  QStringList out;
  for (int ch = 401; ch <= 475; ++ch) {
    if (ch == 404 || ch == 428 || ch == 457 || ch == 461 || ch == 471 || ch == 472) continue;
    out << QString::number(ch);
  }
  return out;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, int x, int y, int w, int h, bool checked = false) {
  auto* c = new QCheckBox(text, parent);
  c->setGeometry(x, y, w, h);
  c->setChecked(checked);
  return c;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setGeometry(x, y, w, h);
  return b;
}

// A fixed list: the user picks, cannot type.
QComboBox* MakeList(QWidget* parent, const QStringList& items, int x, int y, int w, int h) {
  auto* c = new ts::DropDownList(parent);
  c->addItems(items);
  c->setGeometry(x, y, w, h);
  return c;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* e = new QLineEdit(text, parent);
  e->setGeometry(x, y, w, h);
  return e;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kirivox Renamer"));
  setFont(ts::ProgramFont());
  view_.Window = this;
  BuildControls();
  // The night's rows are shown by the list; a check mark the user sets there
  // is handed to the night.
  night_ = std::make_unique<ts::Night>(std::make_unique<ts::CheckListRows>(
      view_.CheckListBox1, [this](int row, bool checked) { return ts::FollowUserCheck(*night_, row, checked); }));
  ConnectHandlers();
  AcceptDropsEverywhere();
  ts::SetUpUndoMenu(*night_, view_);
  move(192, 107);
  view_.GogoTea1 = ts::MakeGogoTea1(this);
  ts::ConnectGuarded(view_.GogoTea1, &ts::TGogoTea::OnProgress, this, &TForm1::GogoTea1Progress);
  ts::ConnectGuarded(view_.GogoTea1, &ts::TGogoTea::OnError, this, &TForm1::GogoTea1Error);
  ts::ConnectGuarded(view_.GogoTea1, &ts::TGogoTea::OnFinish, this, &TForm1::GogoTea1Finish);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(528, 369);
  setCentralWidget(client);

  view_.Label1 = MakeLabel(client, QStringLiteral("ファイルリスト"), 9, 11);
  // The designer's caption doubles the ampersand so that it shows as one.
  // The check boxes whose captions the stand-in font draws wider than the
  // designer's font are given the room up to the next control, so the
  // caption is not cut.
  view_.CheckBox4 = MakeCheckBox(client, QStringLiteral("D&&Dでソート"), 88, 8, 105, 17, true);
  view_.ComboBox4 = MakeList(client,
                       {QStringLiteral("CSV形式で"), QStringLiteral("区切り文字で"), QStringLiteral("スペースで"),
                        QStringLiteral("タブ区切りで"), QStringLiteral("ファイル名のまま"), QStringLiteral("区切りなし")},
                       196, 6, 89, 20);
  view_.Button7 = MakeButton(client, QStringLiteral("コピー"), 289, 8, 75, 17);
  view_.Button2 = MakeButton(client, QStringLiteral("全て選択"), 368, 8, 75, 17);
  view_.Button6 = MakeButton(client, QStringLiteral("全て解除"), 448, 8, 75, 17);

  view_.CheckListBox1 = new QListWidget(client);
  view_.CheckListBox1->setGeometry(9, 29, 512, 161);
  view_.CheckListBox1->setToolTip(QStringLiteral("WAVファイルを番組順に"));
  view_.CheckListBox1->setUniformItemSizes(true);
  view_.CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  view_.CheckListBox1->viewport()->setMouseTracking(true);

  view_.Label2 = MakeLabel(client, QStringLiteral("番組表のパス"), 9, 195);
  view_.Edit1 = MakeEdit(client, QString(), 9, 211, 272, 20);
  view_.Edit1->setToolTip(QStringLiteral("PDFファイルのある場所を指定"));
  view_.Button1 = MakeButton(client, QStringLiteral("参照"), 288, 210, 57, 22);
  view_.Button8 = MakeButton(client, QStringLiteral("設定"), 350, 210, 57, 22);
  view_.CheckBox1 = MakeCheckBox(client, QStringLiteral("MP3にエンコード"), 415, 213, 113, 17);
  view_.Button9 = MakeButton(client, QStringLiteral("PDFを開く"), 449, 240, 75, 25);
  view_.Button9->setEnabled(false);
  view_.Button4 = MakeButton(client, QStringLiteral("ダウンロード"), 449, 267, 75, 25);
  view_.Button5 = MakeButton(client, QStringLiteral("クリア"), 449, 294, 75, 25);
  view_.Button3 = MakeButton(client, QStringLiteral("変換"), 449, 321, 75, 25);

  view_.GroupBox1 = new QGroupBox(QStringLiteral("番組選択"), client);
  view_.GroupBox1->setGeometry(9, 241, 172, 105);
  view_.ComboBox5 = MakeList(view_.GroupBox1, {QStringLiteral("現在"), QStringLiteral("先週"), QStringLiteral("過去")}, 12, 24, 73, 20);
  view_.Label4 = MakeLabel(view_.GroupBox1, QStringLiteral("の"), 90, 28);
  view_.ComboBox1 = MakeList(view_.GroupBox1, ChannelNumbers(), 106, 24, 42, 20);
  view_.ComboBox1->setCurrentIndex(-1);
  // At the designer's width the style's margins and arrow leave room for two
  // digits only; thinner margins and arrow show the whole channel number,
  // and the week box's a remembered past week, "20011210". Drawn by the
  // program's style: a style sheet would cost the start a tenth of its time
  // and make the opened list a menu as tall as the screen.
  ts::NarrowDropDown(view_.ComboBox1, 2, 11);
  ts::NarrowDropDown(view_.ComboBox5, 1, 9);
  view_.ComboBox1->setToolTip(QStringLiteral("チャンネル番号を選択してください（番組表があるもののみ）"));
  view_.Label8 = MakeLabel(view_.GroupBox1, QStringLiteral("を"), 154, 28);
  view_.ComboBox2 = MakeList(view_.GroupBox1, {}, 12, 51, 57, 20);
  view_.Label3 = MakeLabel(view_.GroupBox1, QStringLiteral("時間目から"), 76, 56);
  view_.CheckBox5 = MakeCheckBox(view_.GroupBox1, QStringLiteral("自動取り込み機能"), 16, 80, 121, 17);
  view_.CheckBox5->setToolTip(QStringLiteral("ファイル名の番号およびタイムスタンプから自動判別"));

  view_.GroupBox2 = new QGroupBox(QStringLiteral("ファイル名"), client);
  view_.GroupBox2->setGeometry(184, 240, 257, 105);
  view_.Label5 = MakeLabel(view_.GroupBox2, QStringLiteral("拡張子"), 8, 26);
  view_.Edit3 = MakeEdit(view_.GroupBox2, QStringLiteral(".wav"), 51, 22, 35, 20);
  view_.CheckBox3 = MakeCheckBox(view_.GroupBox2, QStringLiteral("自動判別"), 94, 24, 80, 17, true);
  view_.Label6 = MakeLabel(view_.GroupBox2, QStringLiteral("区切り"), 10, 54);
  view_.Edit2 = MakeEdit(view_.GroupBox2, QStringLiteral("-"), 51, 49, 25, 20);
  view_.CheckBox2 = MakeCheckBox(view_.GroupBox2, QStringLiteral("両端にスペースを入れない"), 94, 50, 161, 17);
  view_.Label7 = MakeLabel(view_.GroupBox2, QStringLiteral("順序"), 14, 79);
  view_.ComboBox3 = MakeList(view_.GroupBox2, {QStringLiteral("歌手/曲名"), QStringLiteral("曲名/歌手")}, 51, 75, 81, 20);

  view_.Panel1 = new QLabel(QStringLiteral("エンコード中・・・"), client);
  view_.Panel1->setGeometry(104, 104, 313, 73);
  view_.Panel1->setAlignment(Qt::AlignCenter);
  // It shows the recording's folder and the row's text: characters, not markup.
  view_.Panel1->setTextFormat(Qt::PlainText);
  view_.Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  view_.Panel1->setAutoFillBackground(true);
  view_.Panel1->hide();

  view_.StatusBar1 = new QStatusBar(client);
  view_.StatusBar1->setGeometry(0, 350, 528, 19);
  view_.StatusBar1->setSizeGripEnabled(false);

  view_.MainMenu1 = menuBar();
  view_.O1 = view_.MainMenu1->addAction(QStringLiteral("エンコード設定(&O)"));
  view_.About1 = view_.MainMenu1->addAction(QStringLiteral("バージョン情報(&A)"));
  view_.U1 = view_.MainMenu1->addAction(QStringLiteral("元に戻す(&U)"));

  view_.PopupMenu1 = new QMenu(this);
  view_.N1 = view_.PopupMenu1->addAction(QStringLiteral("チャンネルを選択してください。"));

  view_.NMHTTP1 = new ts::HttpClient(this);
  view_.NMHTTP2 = new ts::HttpClient(this);

  // Single fixed border: the window takes the size of its client area plus
  // the menu bar and cannot be resized or maximized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setToolTipDuration(-1);
}

void TForm1::ConnectHandlers() {
  using ts::ConnectGuarded;
  ConnectGuarded(view_.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectGuarded(view_.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectGuarded(view_.Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectGuarded(view_.Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  ConnectGuarded(view_.Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectGuarded(view_.Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  ConnectGuarded(view_.Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  ConnectGuarded(view_.Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  ConnectGuarded(view_.Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  // A drop-down list's change is the user's pick (activated), not a change
  // made by the program itself.
  ConnectGuarded(view_.ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
  ConnectGuarded(view_.ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
  ConnectGuarded(view_.ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Change);
  ConnectGuarded(view_.ComboBox5, &QComboBox::activated, this, &TForm1::ComboBox5Change);
  ConnectGuarded(view_.CheckBox2, &QCheckBox::toggled, this, &TForm1::CheckBox2Click);
  ConnectGuarded(view_.O1, &QAction::triggered, this, &TForm1::O1Click);
  ConnectGuarded(view_.About1, &QAction::triggered, this, &TForm1::About1Click);
  ConnectGuarded(view_.U1, &QAction::triggered, this, &TForm1::U1Click);
  ConnectGuarded(view_.N1, &QAction::triggered, this, &TForm1::N1Click);
  ConnectGuarded(view_.NMHTTP1, &ts::HttpClient::OnSuccess, this, &TForm1::NMHTTP1Success);
  ConnectGuarded(view_.NMHTTP1, &ts::HttpClient::OnFailure, this, &TForm1::NMHTTP1Failure);
  ConnectGuarded(view_.NMHTTP1, &ts::HttpClient::OnAuthenticationNeeded, this, &TForm1::NMHTTP1AuthenticationNeeded);
  ConnectGuarded(view_.NMHTTP2, &ts::HttpClient::OnSuccess, this, &TForm1::NMHTTP2Success);
  ConnectGuarded(view_.NMHTTP2, &ts::HttpClient::OnFailure, this, &TForm1::NMHTTP2Failure);
  connect(view_.CheckListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu belongs to the row under the pointer at the click, whatever
    // scrolled under a still pointer since its last move.
    ts::Guarded([&] { CheckListBox1MouseMove(pos.y()); });
    view_.PopupMenu1->popup(view_.CheckListBox1->viewport()->mapToGlobal(pos));
  });
  connect(view_.CheckListBox1->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { ts::Guarded([this] { ts::FollowPointerOverList(*night_, view_); }); });
  view_.Edit1->installEventFilter(this);
  view_.CheckListBox1->viewport()->installEventFilter(this);
}

void TForm1::AcceptDropsEverywhere() {
  // Files dropped anywhere on the window, also over the list or another
  // control, go to HandleDroppedFiles: every widget of the window accepts the
  // drag and hands the drop to the window.
  setAcceptDrops(true);
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) {
    w->setAcceptDrops(true);
    w->installEventFilter(this);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (!ts::LocalFilesOf(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return true;
      }
      if (event->type() == QEvent::DragEnter) {
        e->ignore();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const QStringList paths = ts::LocalFilesOf(e->mimeData());
      if (!paths.isEmpty()) {
        e->acceptProposedAction();
        emit FilesDropped(paths);
        ts::Guarded([&] { HandleDroppedFiles(paths); });
        return true;
      }
      break;
    }
    case QEvent::FocusOut: {
      // Only a move of the focus to another control leaves the field; its
      // context menu, the menu bar and the window losing activation do not.
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      const bool away =
          why == Qt::PopupFocusReason || why == Qt::ActiveWindowFocusReason || why == Qt::MenuBarFocusReason;
      if (watched == view_.Edit1 && !away) ts::Guarded([this] { Edit1Exit(); });
      break;
    }
    case QEvent::MouseMove:
      if (watched == view_.CheckListBox1->viewport())
        ts::Guarded([&] { CheckListBox1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y()); });
      break;
    case QEvent::MouseButtonDblClick:
      if (watched == view_.CheckListBox1->viewport()) ts::Guarded([this] { CheckListBox1DblClick(); });
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  view_.CloseRequested = false;  // shown again after a close (only tests do that)
  if (!shownOnce_) {
    shownOnce_ = true;
    ts::Guarded([this] { FormShow(); });
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close is always allowed, also during a conversion run: an encode
  // under way stops (the library's worker at once, the codec path after its
  // block) and leaves nothing behind.
  view_.CloseRequested = true;
  view_.GogoTea1->StopEncode();
  ts::Guarded([this] { FormCloseQuery(); });
  event->accept();
  QMainWindow::closeEvent(event);
}

void TForm1::SetStatus(const QString& text) { view_.SetStatus(text); }

QString TForm1::StatusText() const { return view_.StatusText(); }

// ---- handlers ---------------------------------------------------------------

void TForm1::FormCreate() {}

void TForm1::FormShow() {
  ts::StartLog() << QStringLiteral("FormShow");
  ts::LoadSettings(*night_, view_);
}

void TForm1::FormCloseQuery() { ts::SaveSettingsAtClose(view_); }

void TForm1::HandleDroppedFiles(const QStringList& paths) { ts::DropFilesOnForm(*night_, view_, paths); }

void TForm1::Button1Click() { ts::BrowseGuidePath(view_); }
void TForm1::Button2Click() { ts::CheckAllRows(*night_, true); }
void TForm1::Button3Click() {
  // The table must not change under a run: no run starts while a load
  // waits for its guide (the button is off then), and a load asked for
  // during the run runs once it has ended.
  if (night_->Busy() != ts::NightWork::None || Form3 == nullptr) return;
  ts::RunConversionOnForm(*night_, view_, *Form3);
  // A window closed during the run is ending: nothing more is loaded.
  if (const auto asked = night_->TakeAskedLoad(); asked && !view_.CloseRequested)
    ts::LoadChosenChannel(*night_, view_, asked->dropped);
}
void TForm1::Button4Click() { ts::StartBulkDownload(*night_, view_, ts::GuideSettingsNow(view_)); }
void TForm1::Button5Click() { ts::ClearRecordingList(*night_, view_); }
void TForm1::Button6Click() { ts::CheckAllRows(*night_, false); }
void TForm1::Button7Click() { ts::CopyTrackListToClipboard(*night_, view_); }
void TForm1::Button8Click() { ts::CurrentPrompts().ShowModal(Form6); }
void TForm1::Button9Click() { ts::OpenLoadedGuide(*night_, view_); }
void TForm1::ComboBox1Change() { ts::LoadChosenChannel(*night_, view_); }
void TForm1::ComboBox2Change() { ts::ChangeHourOnForm(*night_, view_); }
void TForm1::ComboBox3Change() { ts::RefillRecordingList(*night_, view_); }
void TForm1::ComboBox5Change() {
  ts::ChooseGuideWeek(*night_, view_, []() -> std::optional<QString> {
    if (Form7 == nullptr) return std::nullopt;
    return Form7->AskPastWeek();
  });
}
// The spaces around the separator are read from the box whenever a name is
// composed; the rows keep their names until the next rebuild.
void TForm1::CheckBox2Click() {}
void TForm1::Edit1Exit() { ts::FollowGuidePath(*night_, view_); }
void TForm1::CheckListBox1DblClick() { ts::OpenSelectedRecording(*night_, view_); }
void TForm1::CheckListBox1MouseMove(int y) { ts::ShowRowHint(*night_, view_, y); }
void TForm1::N1Click() { ts::EditHoverRow(*night_, view_); }
void TForm1::O1Click() { ts::ShowEncodeSettings(*Form5); }
bool TForm1::AcmEncode(const std::filesystem::path& folder, int track, bool* readAll) {
  if (readAll) *readAll = false;
  const ts::TrackTable& table = night_->Table();
  if (track < 0 || static_cast<std::size_t>(track) >= table.Entries.size() ||
      table.Entries[static_cast<std::size_t>(track)].SourcePath.empty())
    return false;
  ts::RunSettings settings = ts::RunSettingsNow(view_);
  settings.encode = true;
  settings.path = ts::EncodePath::Codec;
  const ts::TrackEntry& entry = table.Entries[static_cast<std::size_t>(track)];
  ts::RunItem item;
  item.track = track;
  item.source = entry.SourcePath;
  item.folder = folder;
  item.title = entry.Title;
  item.performer = entry.Performer;
  item.target = ts::TargetOf(item, table, settings);
  return ts::AcmEncodeItem(view_, item, settings, readAll);
}
void TForm1::U1Click() { ts::UndoLastRunOnForm(*night_, view_, *Form3); }
void TForm1::About1Click() {
  if (Form4 == nullptr) return;
  ts::ShowAboutBox(*this, *Form4, Form6 != nullptr && Form6->ChecksForNewerVersion());
}
// The bulk download's loop goes on to the next channel when Get returns.
void TForm1::NMHTTP1Success(ts::HttpCmd) {}
void TForm1::NMHTTP1Failure(ts::HttpCmd cmd) { ts::BulkDownloadFailed(view_, cmd); }
void TForm1::NMHTTP1AuthenticationNeeded() { ts::AskBulkDownloadCredentials(view_); }
void TForm1::NMHTTP2Success(ts::HttpCmd cmd) { ts::SingleDownloadSucceeded(view_, cmd); }
void TForm1::NMHTTP2Failure(ts::HttpCmd cmd) { ts::SingleDownloadFailed(view_, cmd); }
void TForm1::GogoTea1Progress(QObject*, int nowFrames, int AllFrames) {
  ts::ShowLibraryProgress(view_, nowFrames, AllFrames);
}
void TForm1::GogoTea1Error(QObject*, int ErrorCode) { ts::ReportLibraryError(view_, ErrorCode); }
void TForm1::GogoTea1Finish(QObject*, bool IsAborted) { ts::ReportLibraryFinish(view_, IsAborted); }
