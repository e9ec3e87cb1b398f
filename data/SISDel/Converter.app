\sys\bin\Converter.exe
\sys\bin\converterengine.dll
\resource\apps\Converter.mif
\resource\apps\Converter_aif.mif
\private\10003a3f\apps\Converter_reg.rsc
\private\101f4668\currencies.dat
\private\101f4668\backup_registration.xml
