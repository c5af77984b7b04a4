// The library's own named images: the cursors "VMRIGHTARROW", "VMEMODRAGCOPY", "VMCOLLAPSECURSOR",
// "VMEXPANDCURSOR" (32 x 32, black and white on transparent) and the bitmap "VG_BOOKMARKICONS1"
// (ten 10 x 10 bookmark icons side by side: yellow discs with a black outline and a black digit 0..9
// on white).
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"

namespace tk {

// Looks a resource up by name, ignoring case; false when there is none.
bool FindLibraryResource(const UnicodeString& name, TResourceImage& out);
// Adds or replaces a named resource (for applications with images of their own).
void RegisterLibraryResource(const UnicodeString& name, const TResourceImage& image);

// Builders of the built-in images.
TResourceImage MakeRightArrowCursor();
TResourceImage MakeDragCopyCursor();
TResourceImage MakeCollapseCursor();
TResourceImage MakeExpandCursor();
TImageData MakeBookmarkIcons();

} // namespace tk
