#pragma once

// Where start-up failures are written. A Windows program of the GUI subsystem starts without a
// console: its standard error works only when the caller redirected it, so a launcher started
// from a console window first joins that console. Elsewhere standard error is always there.

namespace velmora {

// Makes std::cerr reach the caller: the inherited stream when there is one, else the console of
// the parent process when it has one. Without either the text is lost, as for any GUI program.
void connect_error_stream();

} // namespace velmora
