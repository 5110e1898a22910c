#pragma once
// The program-wide windows, created once at start in this order (CreateForms
// in app/main_form.h). The dialogs' own code and the subsystems' window code
// reach a dialog through these; the main window is reached only from app/:
// everything else is handed the night and the main window's view.
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm4* Form4;
extern TForm5* Form5;
extern TForm6* Form6;
extern TForm7* Form7;
