// The script commands of the displacement grids (PDiv16*), raster tables
// (RstEx*), axis maps (AxisMapCtrl) and parameter maps (PrmMapCtrl). None
// yields, writes the result flags or tests the replay gate. A command on a
// slot of another kind, or on an entry or line outside its block, does
// nothing.
#pragma once

namespace emaki {

// Binds the rows; BindEffectDataCommands calls it.
void BindGridAndMapCommands();

}  // namespace emaki
