// Status questions to an installed printer on connections of our own (the spooler sends its jobs on
// its own connection): a connection to the address of its standard TCP/IP port that carries
// questions and their answers only.
#pragma once

#include <memory>

#include "printing/print_pump.h"
#include "printing/printer_address.h"
#include "printing/printer_channel.h"

namespace vantrelo {

// Connects to `address` (within a few seconds; raises in words when it cannot, EPrintCancelled
// once the control's cancel is set). The connection is closed normally when the channel goes.
std::unique_ptr<TPrinterChannel> OpenQuestionChannel(const TPrinterAddress& address, const TPrintControl& control);

}  // namespace vantrelo
