// drag-source FILE...: a small window that, when the mouse is pressed on it,
// starts a real drag of the named files, as a file manager does: the files
// travel as file addresses (text/uri-list) through the window system's own
// drag and drop. When the drag ends it prints "drag accepted" or "drag
// ignored" on standard output. It keeps running until it is closed or
// killed: the window that takes the drop asks the source for the files'
// addresses after the release, so a source that ended at once would leave
// the drop empty.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
    setWindowTitle(QStringLiteral("drag source"));
    resize(120, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* mime = new QMimeData;
    mime->setUrls(files_);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    const bool accepted = action != Qt::IgnoreAction;
    std::printf("drag %s\n", accepted ? "accepted" : "ignored");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> files;
  for (int i = 1; i < argc; ++i) files << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: drag-source FILE...\n");
    return 2;
  }
  DragSource window(files);
  window.move(0, 0);
  window.show();
  return app.exec();
}
