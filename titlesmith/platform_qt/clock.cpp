/*
 * One process-wide optional time overrides the system clock in Now() until cleared.
 */
#include "platform_qt/clock.h"

namespace ts {
namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Now() { return g_fixed ? *g_fixed : QDateTime::currentDateTime(); }

void SetNowForTesting(std::optional<QDateTime> fixed) { g_fixed = std::move(fixed); }

}  // namespace ts
