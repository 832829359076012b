// Whether the system belongs to the Windows NT family.
#pragma once

bool IsWinNT();
