// Paragraph blocks: declaring, folding, unfolding and removing them.
#include "text_store/StoreTestUtil.h"

#include <random>
