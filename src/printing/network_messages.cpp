/*
 * Turns the failures of a network print into whole sentences for the user. The connect and send
 * code passes in a Winsock code or the job's TDelivery, and gets back a string that it throws as
 * the exception's message. Most texts go through one helper for their opening words, so a caller
 * supplies only the rest of the sentence. Nothing here keeps state.
 */
#include "printing/network_messages.h"

#include <chrono>

#include "base/text.h"

namespace vantrelo {

// `what` has to carry on the sentence and bring its own full stop, as nothing is added after it.
std::string NetworkFailure(const TPrinterAddress& address, const std::string& what) {
  return "The network printer at " + address.Text() + " " + what;
}

std::string LookUpFailure(const TPrinterAddress& address, int code, const std::string& systemText,
                          unsigned long lookupMs) {
  const std::string host = "\"" + address.host + "\"";
  switch (code) {
    case wsa::kHostNotFound:
      return NetworkFailure(address, "cannot be found: there is no host named " + host + ".");
    // Connect also passes this code, with an empty system text, when a look-up ends well but
    // leaves no address to try.
    case wsa::kNoData:
      return NetworkFailure(address, "cannot be found: the name " + host + " exists but has no address.");
    case wsa::kTryAgain:
      return NetworkFailure(address, "cannot be found: no DNS server answered for " + host +
                                         ". Check the network connection, or try again.");
    case wsa::kNoRecovery:
      return NetworkFailure(address, "cannot be found: the DNS server failed to look up " + host + ".");
    // LookUpHost gives this code itself when its wait runs out, hence the bound in the text.
    case wsa::kTimedOut:
      return NetworkFailure(address, "cannot be found: looking up " + host + " took longer than " +
                                         Seconds(std::chrono::milliseconds(lookupMs)) + ".");
    default:
      return NetworkFailure(address, "cannot be found: " + systemText);
  }
}

// Connect starts from kTimedOut (0) and replaces it only by a higher rank: 10051 (2) and then
// 10061 (3) ends as refused, and a later 10065 (2) changes nothing.
int ConnectFailureRank(int code) {
  switch (code) {
    case wsa::kRefused:
      return 3;
    case wsa::kNetworkUnreachable:
    case wsa::kHostUnreachable:
    case wsa::kNetworkDown:
      return 2;
    case wsa::kTimedOut:
      return 0;
    default:
      return 1;
  }
}

std::string ConnectFailure(const TPrinterAddress& address, int code, const std::string& systemText,
                           unsigned long connectMs) {
  switch (code) {
    case wsa::kRefused:
      return NetworkFailure(address, "refused the connection.");
    case wsa::kNetworkUnreachable:
    case wsa::kHostUnreachable:
    case wsa::kNetworkDown:
      return NetworkFailure(address, "cannot be reached.");
    case wsa::kTimedOut:
      return NetworkFailure(address, "did not answer within " + Seconds(std::chrono::milliseconds(connectMs)) + ".");
    default:
      return NetworkFailure(address, "could not be connected: " + systemText);
  }
}

std::string StallFailure(const TPrinterAddress& address, unsigned long stallMs, const TDelivery& delivery) {
  return NetworkFailure(address, "took no more data for " + Seconds(std::chrono::milliseconds(stallMs)) + "; " + delivery.TakenText() + ".");
}

std::string ResetFailure(const TPrinterAddress& address, const TDelivery& delivery) {
  // Once every byte is acknowledged a count would suggest a partial job, so the doubt is put on
  // the printing instead.
  if (delivery.AllTaken())
    return NetworkFailure(address, "took all " + std::to_string(delivery.Size()) +
                                       " bytes and then reset the connection; it may not have printed them.");
  return NetworkFailure(address, "reset the connection; " + delivery.TakenText() + ".");
}

std::string ClosedFailure(const TPrinterAddress& address, const TDelivery& delivery) {
  return NetworkFailure(address, "closed the connection before it had taken every byte; " + delivery.TakenText() +
                                     ".");
}

// `readError` lands inside the brackets, and `taken` must come without a full stop.
std::string FileFailure(const TPrinterAddress& address, const std::string& readError, const std::string& taken) {
  return "The file could not be read to its end (" + readError + "), so the job to the network printer at " +
         address.Text() + " was reset; " + taken + ".";
}

}  // namespace vantrelo
