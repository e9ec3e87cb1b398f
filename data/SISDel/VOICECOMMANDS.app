\sys\bin\vcommand.exe
\resource\apps\vcommand_aif.mif
\private\10003a3f\apps\vcommand_reg.rsc
\resource\apps\vcommand.mif
\sys\bin\vccontrolpanelplugin.dll
\resource\plugins\vccontrolpanelplugin.rsc
\resource\apps\vccontrolpanelplugin.mif
\private\101f8555\backup_registration.xml
