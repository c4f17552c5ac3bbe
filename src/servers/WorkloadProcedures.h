#pragma once

// The doctors' workload statistics procedures of the billing database
// (inpbill.dbo.Up_QueryOrderDoctorJobRK, …TY, …IR, …MF, …IC and
// …ForNum), registered under their qualified names.
void registerWorkloadProcedures();
