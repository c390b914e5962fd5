#include "base/version.h"

namespace vantrelo {

std::string FormatFileVersion(unsigned long ms, unsigned long ls) {
  return std::to_string((ms >> 16) & 0xFFFF) + "." + std::to_string(ms & 0xFFFF) + "." +
         std::to_string((ls >> 16) & 0xFFFF) + "." + std::to_string(ls & 0xFFFF);
}

}  // namespace vantrelo
