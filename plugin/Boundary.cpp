/*
 * Rethrows the exception in flight to sort it by type, so it must run inside an active handler;
 * otherwise the bare throw terminates.
 */
#include "plugin/Boundary.h"

#include "plugin/ToIntMsg.h"
#include "util/binaryfiles/Exception.h"

namespace DataCache {

void RethrowForHost() {
  try {
    throw;
  } catch (cErrCodeDa) {
    throw;
  } catch (const ToIntMsgDa&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw eErrNoMemory;
  } catch (const hx::util::file::Exception& e) {
    throw MessageFromFileException(e);
  } catch (...) {
    throw eErrInvalidArgument;
  }
}

}  // namespace DataCache
