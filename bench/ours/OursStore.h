// Our text store and a control with the highlighting face, as the benchmark drives them.
#pragma once

#include "control/VelaMemo.h"
#include "highlighting/MemoKeys.h"
#include "text_store/VMSupport.h"
#include "toolkit/rtl/Streams.h"

#include <memory>
#include <string>

namespace bench::ours {

// A control with its own key lists; the full control will bring the same faces.
class KeyedMemo : public vela::TVelaMemo, public vela::TVelaMemoKeys {};

// A memory stream holding the bytes, positioned at its start.
std::unique_ptr<tk::TMemoryStream> StreamOf(const std::string& bytes);

// Loads single-byte text into an emptied store.
void LoadInto(vela::TParagraphsList& list, tk::TStream& stream);

} // namespace bench::ours
