@echo off
rem Runs tally.exe on a copy of the example node (so the bundled node stays
rem as it is) and shows both reports. The report files are code page 437,
rem as mailers and editors expect; a console with that OEM code page shows
rem them as they are. tally.exe is taken from build-windows\ of the source
rem tree (cmake --preset windows), else from beside this script, else from
rem the folder above it (the unpacked ZIP), else from PATH.
setlocal
set "here=%~dp0"
for %%i in ("%here%..") do set "top=%%~fi"
set "tally=%top%\build-windows\tally.exe"
if not exist "%tally%" set "tally=%here%tally.exe"
if not exist "%tally%" set "tally=%top%\tally.exe"
if not exist "%tally%" set "tally=tally.exe"
set "node=%TEMP%\tally-example-node"
if exist "%top%\build-windows\" set "node=%top%\build-windows\example-node"

echo Running tally on the example node...
if exist "%node%\" rmdir /s /q "%node%"
pushd "%here%"
xcopy /e /i /q /y *.* "%node%"
set "copied=%errorlevel%"
popd
if not "%copied%"=="0" goto :copy_failed
del /q "%node%\run" "%node%\run.cmd" 2>nul

rem Git keeps no file dates: give some messages and the BinkleyTerm-style
rem outbound an age, as a real outbound has (where PowerShell is at hand).
rem PowerShell is looked for on PATH without "where", whose redirections
rem some cmd versions refuse.
set "ps="
for %%p in (powershell.exe) do set "ps=%%~$PATH:p"
if defined ps "%ps%" -NoProfile -Command ^
  "$n='%node%\drive_c\fido\netmail\'; foreach ($a in @(@(1,3),@(4,12),@(5,40),@(6,150))) { (Get-Item ($n + $a[0] + '.msg')).LastWriteTime = (Get-Date).AddDays(-$a[1]) }; $b='%node%\drive_c\fido\'; foreach ($a in @(@('bso\139c0002.cut',20),@('bso\139c0002.flo',2),@('bso\0000fffe.th1',6),@('bso\139c0030.hlo',9),@('bso.001\007d006f.hut',8),@('bso\139c0001.pnt\00000007.out',1))) { (Get-Item ($b + $a[0])).LastWriteTime = (Get-Date).AddDays(-$a[1]) }"

pushd "%node%"
"%tally%"
set "status=%errorlevel%"
for %%r in (summary.txt topten.txt) do (
  echo.
  echo === %node%\%%r
  type %%r
)
for /r drive_c\fido\msgbase %%m in (*.msg) do echo *.msg posting: %%m
for %%b in (drive_c\fido\squish\*.sqd) do echo Squish posting: %%~fb (index %%~dpnb.sqi)
popd
exit /b %status%

:copy_failed
echo examples\run.cmd: cannot copy the example node to %node% 1>&2
exit /b 1
