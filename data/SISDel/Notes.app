\sys\bin\Notepad.exe
\resource\apps\Notepad_aif.mif
\private\10003a3f\apps\Notepad_reg.rsc
\private\10005907\backup_registration.xml
\sys\bin\NpdViewer.exe
\resource\apps\NpdViewer_aif.mif
\private\10003a3f\apps\NpdViewer_reg.rsc
