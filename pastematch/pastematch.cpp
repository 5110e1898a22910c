// Program start: the main window, then the data window, then the message
// loop until the main window closes.
#include <QApplication>
#include <QIcon>
#include <exception>
#include <memory>

#include "data.h"
#include "main.h"
#include "prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Both windows show the program's icon, the picture its desktop entry shows.
  app.setWindowIcon(QIcon(QStringLiteral(":/icons/pastematch.svg")));
  try {
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    Form1->show();
    const int rc = app.exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return rc;
  } catch (const std::exception& e) {
    pm::CurrentPrompts().Error(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
