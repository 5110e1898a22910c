#include "app/version.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "version_text.h"
#include "app/form_base.h"
#include "platform_qt/guard.h"
#include "platform_qt/http.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"

namespace {

using ts::MakeLabel;

// Blue, underlined, with the hand cursor: a label that opens its address.
void MakeLink(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  label->adjustSize();
}

}  // namespace

TForm4::TForm4(QWidget* parent) : TDialogForm(QStringLiteral("バージョン情報"), 286, 132, parent) {
  setObjectName(QStringLiteral("Form4"));
  Panel1 = new QFrame(this);
  Panel1->setGeometry(4, 6, 277, 123);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Label1 = MakeLabel(Panel1, QStringLiteral("Kirivox Renamer"), 16, 16);
  Label2 = MakeLabel(Panel1, QStringLiteral("番組表から録音に曲名を"), 104, 32);
  Label3 = MakeLabel(Panel1, QStringLiteral("連絡先:"), 16, 56);
  Label4 = MakeLabel(Panel1, ts::kContactAddress, 64, 56);
  MakeLink(Label4);
  Label6 = MakeLabel(Panel1, QStringLiteral("URL:"), 16, 72);
  Label7 = MakeLabel(Panel1, ts::kSupportAddress, 64, 72);
  MakeLink(Label7);
  Label5 = new QLabel(QStringLiteral("バグ情報・ご意見などは上記アドレスまでどうぞ。"), Panel1);
  Label5->setWordWrap(true);
  Label5->setGeometry(14, 95, 247, 24);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Label4->installEventFilter(this);
  Label7->installEventFilter(this);

  NMHTTP1 = new ts::HttpClient(this);
  NMHTTP1->InputFileMode = false;
  ts::ConnectGuarded(NMHTTP1, &ts::HttpClient::OnSuccess, this, &TForm4::NMHTTP1Success);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label4) ts::Guarded([this] { Label4Click(); });
    if (watched == Label7) ts::Guarded([this] { Label7Click(); });
  }
  return TDialogForm::eventFilter(watched, event);
}

void TForm4::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  // The check runs once the box is on the screen, so the box never waits
  // for the network to appear.
  QTimer::singleShot(0, this, [this] { ts::Guarded([this] { FormShow(); }); });
}

void TForm4::hideEvent(QHideEvent* event) {
  // A check still waiting for its answer ends with the box.
  NMHTTP1->Disconnect();
  TDialogForm::hideEvent(event);
}

void TForm4::done(int result) {
  NMHTTP1->Disconnect();
  TDialogForm::done(result);
}

void TForm4::FormShow() {
  if (!isVisible()) return;  // closed before the check could start
  if (!CheckForNewerVersion) return;
  if (NMHTTP1->Connected()) NMHTTP1->Disconnect();
  // The transfer runs while the box's events are handled; closing the box
  // ends it (hideEvent). Without a connection to the version server the box
  // just shows what it shows.
  NMHTTP1->Get(VersionAddress);
}

void TForm4::NMHTTP1Success(ts::HttpCmd cmd) {
  if (cmd != ts::HttpCmd::CmdGET) return;
  const QByteArray& body = NMHTTP1->ReceivedBody();
  if (std::string_view(body.constData(), static_cast<std::size_t>(body.size())) == ts::kVersionText) return;
  const QString text = QStringLiteral("最新バージョン v") +
                       ts::FromSjis(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))) +
                       QStringLiteral(" が公開されています。\nサポートサイトを開きますか？");
  if (ts::CurrentPrompts().ConfirmAt(text, QStringLiteral("確認"), PromptPosition)) ts::ShellOpen(Label7->text(), this);
}

void TForm4::Label4Click() { ts::ShellOpen(QStringLiteral("mailto:") + Label4->text(), this); }

void TForm4::Label7Click() { ts::ShellOpen(Label7->text(), this); }

namespace ts {

void ShowAboutBox(QWidget& mainWindow, TForm4& box, bool checkForNewerVersion) {
  box.PromptPosition = mainWindow.pos() + QPoint(120, 150);
  box.CheckForNewerVersion = checkForNewerVersion;
  CurrentPrompts().ShowModal(&box);
}

}  // namespace ts
