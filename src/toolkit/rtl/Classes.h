// The whole run-time library in one include.
#pragma once

#include "toolkit/rtl/Alignment.h"
#include "toolkit/rtl/Application.h"
#include "toolkit/rtl/Component.h"
#include "toolkit/rtl/Encoding.h"
#include "toolkit/rtl/Filer.h"
#include "toolkit/rtl/IniFiles.h"
#include "toolkit/rtl/Lists.h"
#include "toolkit/rtl/Persistent.h"
#include "toolkit/rtl/Properties.h"
#include "toolkit/rtl/Streams.h"
#include "toolkit/rtl/StringList.h"
#include "toolkit/rtl/SysUtils.h"
#include "toolkit/rtl/Threads.h"
