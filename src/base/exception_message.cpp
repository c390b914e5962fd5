/*
 * Rethrows the exception being handled to sort it by type, bad_alloc first because it is a
 * std::exception too.
 */
#include "base/exception_message.h"

#include <exception>
#include <new>

namespace vantrelo {

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory.";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unexpected error.";
  }
}

}  // namespace vantrelo
