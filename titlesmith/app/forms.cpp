/*
 * Builds the main window first and then six dialogs with it as parent, publishes each through a
 * global pointer, and tears them all down by deleting the main window.
 */
#include "app/forms.h"

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/version.h"
#include "gui/encoding/option.h"
#include "gui/guide_source/past.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform_qt/prompts.h"
#include "gui/recordings/editform.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;
TForm7* Form7 = nullptr;

// ---- the program's windows --------------------------------------------------

namespace {
template <typename T>
T* Created(T* form) {
  // Logged after the constructor has returned, so a window whose construction throws leaves no
  // line.
  ts::StartLog() << QString::fromLatin1(form->metaObject()->className());
  return form;
}
}  // namespace

void CreateForms() {
  // The dialogs are owned by the main window but are windows of their own.
  Form1 = Created(new TForm1);
  ts::SetPromptOwner(Form1);
  Form2 = Created(new TForm2(Form1));
  Form3 = Created(new TForm3(Form1));
  Form4 = Created(new TForm4(Form1));
  Form5 = Created(new TForm5(Form1));
  Form6 = Created(new TForm6(Form1));
  Form7 = Created(new TForm7(Form1));
}

void DestroyForms() {
  delete Form1;  // the dialogs are its children
  // Null again, so handlers that test these pointers, such as TForm1::Button3Click, do not reach a
  // deleted dialog.
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  Form4 = nullptr;
  Form5 = nullptr;
  Form6 = nullptr;
  Form7 = nullptr;
}
