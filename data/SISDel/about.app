\sys\bin\About.exe
\resource\apps\About.mif
\resource\apps\About_aif.mif
\resource\apps\About_logo.mbm
\private\10003a3f\import\apps\About_reg.rsc
\private\10005a22\licenses.txt
\private\10005a22\notices.txt
