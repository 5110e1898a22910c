#pragma once
// The program-wide windows, created once at start in this order. Only app/
// and each dialog's own file name them: the subsystems' window code reads a
// dialog through functions of the dialog's file that give values (the encode
// settings, the guide settings, a row's edit), and is handed the night and the
// main window's view, never the main window.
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

// Creates the seven windows in order into Form1 … Form7 (program start, and
// tests that need the whole program). DestroyForms() deletes them again.
void CreateForms();
void DestroyForms();
