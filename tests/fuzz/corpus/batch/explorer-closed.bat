taskkill /F /IM explorer.exe
C:
chdir "C:\Program Files\Папка\"
start /wait PROGRA~1.EXE
C:
chdir C:\WINDOWS
start explorer.exe
