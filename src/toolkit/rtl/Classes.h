// The whole run-time library in one include.
#pragma once

#include "VelaMemo/toolkit/rtl/Alignment.h"
#include "VelaMemo/toolkit/rtl/Application.h"
#include "VelaMemo/toolkit/rtl/Component.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/IniFiles.h"
#include "VelaMemo/toolkit/rtl/Lists.h"
#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Properties.h"
#include "VelaMemo/toolkit/rtl/Streams.h"
#include "VelaMemo/toolkit/rtl/StringList.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"
#include "VelaMemo/toolkit/rtl/Threads.h"
