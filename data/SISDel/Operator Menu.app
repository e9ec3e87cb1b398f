\sys\bin\Operatormenu.exe
\resource\apps\Operatormenu_aif.mif
\private\10003a3f\import\apps\Operatormenu_reg.rsc
