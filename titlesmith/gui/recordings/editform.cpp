/*
 * Builds the dialog that edits a row's recording path and new name, and runs it for AskRowEdit.
 * AskRowEdit fills the two fields of the shared Form2, waits while ShowModal runs it, and reads
 * the fields back only after OK. While the dialog is open, eventFilter sees the path field's
 * events first and turns a dropped file into text there; other events go on to TDialogForm.
 */
#include "gui/recordings/editform.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "app/forms.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"

namespace {

// The first local file of a drop, in native form; empty when there is none.
QString DroppedFile(const QMimeData* mime) { return QDir::toNativeSeparators(ts::LocalFilesOf(mime).value(0)); }

}  // namespace

TForm2::TForm2(QWidget* parent) : TDialogForm(QStringLiteral("ファイル名の編集"), 417, 137, parent) {
  // Each label sits above its field, sized to its text so that it does not
  // reach under the field.
  Label1 = new QLabel(QStringLiteral("変換元"), this);
  Label1->move(8, 8);
  Label1->adjustSize();
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(8, 24, 401, 20);
  Label2 = new QLabel(QStringLiteral("変換先"), this);
  Label2->move(8, 52);
  Label2->adjustSize();
  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(8, 68, 401, 20);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(254, 104, 75, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
  Button2->setGeometry(334, 104, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog filters the field's events, so eventFilter can take a file drop before QLineEdit
  // inserts it as text.
  Edit1->installEventFilter(this);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (DroppedFile(e->mimeData()).isEmpty()) break;  // text: the field's own handling
        e->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QString file = DroppedFile(e->mimeData());
        if (file.isEmpty()) break;
        Edit1->setText(file);
        Edit1->setFocus();
        e->acceptProposedAction();
        return true;
      }
      default:
        break;
    }
  }
  return TDialogForm::eventFilter(watched, event);
}

std::optional<ts::RowEdit> ts::AskRowEdit(const QString& source, const QString& name) {
  if (Form2 == nullptr) return std::nullopt;
  // Form2 is reused between calls, so both fields are overwritten each time; text left from a
  // cancelled edit does not reappear.
  Form2->Edit1->setText(source);
  Form2->Edit2->setText(name);
  if (CurrentPrompts().ShowModal(Form2) != QDialog::Accepted) return std::nullopt;
  return RowEdit{Form2->Edit1->text(), Form2->Edit2->text()};
}
