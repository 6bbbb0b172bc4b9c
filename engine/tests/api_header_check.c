/* The exported header must stay usable from C: its layout checks compile here too. */
#include "velplayer_api.h"

int main(void)
{
    LibraryInfo info;
    return ZU_ROVAR_Velplayer_GetLibraryInfo(&info) == 0 && info.name[0] == 'v' ? 0 : 1;
}
