// The call envelope and the command table behind tabulo_call.
#pragma once

namespace tabulo {

// Never throws; the result is malloc'ed (free with std::free).
char* tabuloCall(const char* request);

} // namespace tabulo
