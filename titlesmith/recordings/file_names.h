#pragma once
// How a track's new file name is made, and how an extension is found and
// replaced. Names are Shift-JIS byte strings; paths are native paths.
#include <filesystem>
#include <string>
#include <string_view>

#include "guide_reader/track_table.h"

namespace ts {

// The options of the "ファイル名" group, read from the controls at the moment
// a name is needed. The defaults are the program's defaults.
struct NameRule {
  bool titleFirst = false;          // ComboBox3: item 0 puts the performer first, any other index the title
  std::string separator = "-";      // Edit2, Shift-JIS, as typed (ComposeTargetName makes it file-name safe)
  std::string separatorPad = " ";   // SeparatorPad: " ", or "" while CheckBox2 (no spaces) is checked
  std::string extension = ".wav";   // Edit3, Shift-JIS, as typed (normally with its dot)
  bool autoExt = true;              // CheckBox3: take the extension from the assigned recording

  // ComboBox3's item index to titleFirst: only the first item puts the
  // performer first; the second item and "no selection" (-1) put the title first.
  static bool TitleFirstForOrderIndex(int orderIndex) { return orderIndex != 0; }
};

// Position of the extension's "." in a Shift-JIS name or path: the last "."
// after the last "/", "\" or ":", walking whole characters so that the 0x5C
// second byte of a double-byte character is not taken for a "\". npos when
// the name has no extension.
std::size_t ExtensionPos(std::string_view sjisName);

// The extension of a Shift-JIS name, dot included; empty when there is none.
std::string ExtensionOf(std::string_view sjisName);

// The extension of a native path by the same rule, converted to Shift-JIS
// (the path itself may hold characters Shift-JIS cannot; its extension
// normally does not).
std::string ExtensionOfPath(const std::filesystem::path& path);

// The same rule on the path's own bytes, unconverted (for building sibling
// file names on the file system).
std::string NativeExtensionOf(const std::filesystem::path& path);

// name with its extension (if any) cut off and ext (dot included) appended.
// A name without extension simply gets ext appended; an ext without a dot
// is appended as it is.
std::string ReplaceExtension(std::string_view sjisName, std::string_view sjisExt);

// The target file name, without folder, for one track: first + pad +
// separator + pad + second + extension, where the extension is that of the
// assigned recording when automatic extension is on and a recording is
// assigned, else the rule's extension. The separator's characters that a
// file name cannot hold (\ / : ; * ? " < > |) are put in as their full-width
// forms, as the guide's texts are; the extension is used as typed.
std::string ComposeTargetName(const TrackEntry& track, const NameRule& rule);

}  // namespace ts
