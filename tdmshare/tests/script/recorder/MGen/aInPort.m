function varargout = aInPort(model, varargin)
  varargout = record('aInPort', model, varargin, nargout);
end
