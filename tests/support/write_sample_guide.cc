// write-sample-guide OUT.pdf: a fresh sample programme guide of channel 401
// (three hours of Japanese tracks), for trying the program by hand.
#include <iostream>

#include "guide_pdf_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write-sample-guide OUT.pdf\n";
    return 1;
  }
  if (!ts::guidepdf::WriteFile(argv[1], ts::guidepdf::SampleGuide401())) {
    std::cerr << "write-sample-guide: cannot write " << argv[1] << "\n";
    return 2;
  }
  return 0;
}
