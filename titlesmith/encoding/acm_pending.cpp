// Placeholder until the codec path lands from its own branch: every codec
// encode fails with a message. Removed when the codec path is merged.
#include "app/main_form.h"
#include "platform/prompts.h"

bool TForm1::AcmEncode(const std::filesystem::path&, int) {
  ts::CurrentPrompts().Message(QStringLiteral("ACM path not built yet"));
  return false;
}
