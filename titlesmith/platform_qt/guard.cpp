/*
 * Any exception a handler throws is caught and carried as an exception_ptr, then rethrown where
 * its type selects the text for the error box.
 */
#include "platform_qt/guard.h"

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

#include "platform_qt/prompts.h"

namespace ts {

void ShowHandlerError(std::exception_ptr error) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("不明なエラーが発生しました。");
  }
  // An exception whose what() is empty would otherwise give a blank box.
  if (text.isEmpty()) text = QStringLiteral("不明なエラーが発生しました。");
  CurrentPrompts().Message(text, QString(), Prompts::Icon::Error);
}

bool Guarded(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (...) {
    ShowHandlerError(std::current_exception());
    return false;
  }
}

}  // namespace ts
