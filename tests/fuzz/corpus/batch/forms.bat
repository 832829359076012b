@start "title" /min /d "C:\x" x.exe a & b | c > d
cd /d D:\
cd..rem x
:: y
start
